# SPDX-License-Identifier: MIT
# The Debian package, by CPack: `cpack -G DEB` in a Release build tree gives
# orvela_<version>_<arch>.deb. scripts/package builds, packs and checks it.
set(CPACK_PACKAGE_NAME orvela)
# All four parts of the project version, 1.0.0.16, not just the first three.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvela developers")
set(CPACK_PACKAGE_CONTACT "Orvela developers <orvela@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "demonstration of a pair of laser positioning beacons")
# The long description, wrapped as the control file wants it, read here
# rather than through CPACK_PACKAGE_DESCRIPTION_FILE, which escapes its quotes
# for XML; CPack puts the summary before it.
file(READ ${PROJECT_SOURCE_DIR}/packaging/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvela developers <orvela@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from the binaries (dpkg-shlibdeps); what the binaries do not
# name: the fonts the window is laid out for, Qt's display plugins and its
# French texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-qpa-plugins, qt6-translations-l10n")

include(CPack)
