# SPDX-License-Identifier: MIT
# What `cmake --install` lays out under the prefix: the programs, the
# desktop entry, the committed icons, the AppStream metainfo and the manual
# pages. debian/*.install split this tree between the two Debian packages.
include(GNUInstallDirs)

install(TARGETS orvela RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS orvela-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET orvela-beacons)
  install(TARGETS orvela-beacons RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/man/orvela-beacons.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(DIRECTORY ${ORVELA_ICON_SOURCE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES packaging/${ORVELA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${ORVELA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES doc/man/orvela.1 doc/man/orvela-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# tests/tst_manpage.cpp reads the pages from the source tree.
if(TARGET tst_manpage)
  target_compile_definitions(tst_manpage PRIVATE ORVELA_MAN_DIR="${PROJECT_SOURCE_DIR}/doc/man")
endif()
