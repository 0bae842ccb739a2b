# SPDX-License-Identifier: MIT
# What `cmake --install` lays out under the prefix: the two programs, the
# desktop entry, the icons rendered from the window's emblem, the AppStream
# metainfo, the manual pages and the package's documents.
include(GNUInstallDirs)

# The reverse-DNS id names the desktop entry, the metainfo and the icon alike.
set(ORVELA_APP_ID fr.qv.orvela)

install(TARGETS orvela RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(ORVELA_PROGRAMS orvela)
if(TARGET orvela-beacons)
  install(TARGETS orvela-beacons RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND ORVELA_PROGRAMS orvela-beacons)
endif()
# A stripping install (CPack's, or --strip) also drops the compiler's notes,
# as Debian's own packaging does.
if(CMAKE_STRIP)
  foreach(program IN LISTS ORVELA_PROGRAMS)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endforeach()
endif()

# Icons: the emblem drawn at each size, centred in a square.
set(ORVELA_ICON_SIZES 16 24 32 48 64 128 256)
set(ORVELA_ICON_DIR ${PROJECT_BINARY_DIR}/icons/hicolor)
set(icons)
foreach(size IN LISTS ORVELA_ICON_SIZES)
  list(APPEND icons ${ORVELA_ICON_DIR}/${size}x${size}/apps/${ORVELA_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icons}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:orvela-icon> ${ORVELA_ICON_DIR} ${ORVELA_APP_ID} ${ORVELA_ICON_SIZES}
  DEPENDS orvela-icon
  COMMENT "Rendering the desktop icons from the emblem"
  VERBATIM)
add_custom_target(orvela-icons ALL DEPENDS ${icons})
install(DIRECTORY ${ORVELA_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

install(FILES packaging/${ORVELA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${ORVELA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog, compressed as Debian wants them: gzip -9n,
# no name or time stamp, so that two builds give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(ORVELA_COMPRESSED_DIR ${PROJECT_BINARY_DIR}/compressed)
set(compressed)
function(orvela_gzip source output)
  add_custom_command(OUTPUT ${ORVELA_COMPRESSED_DIR}/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVELA_COMPRESSED_DIR}
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${ORVELA_COMPRESSED_DIR}/${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  set(compressed ${compressed} ${ORVELA_COMPRESSED_DIR}/${output} PARENT_SCOPE)
endfunction()
orvela_gzip(doc/man/orvela.1 orvela.1.gz)
orvela_gzip(doc/man/orvela-beacons.1 orvela-beacons.1.gz)
orvela_gzip(packaging/changelog changelog.gz)
add_custom_target(orvela-compressed-docs ALL DEPENDS ${compressed})

install(FILES ${ORVELA_COMPRESSED_DIR}/orvela.1.gz ${ORVELA_COMPRESSED_DIR}/orvela-beacons.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# CMAKE_INSTALL_DOCDIR ends in the project's name: share/doc/orvela.
install(FILES ${ORVELA_COMPRESSED_DIR}/changelog.gz packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# tests/tst_manpage.cpp reads the beacons' page from the source tree.
if(TARGET tst_manpage)
  target_compile_definitions(tst_manpage PRIVATE ORVELA_MAN_DIR="${PROJECT_SOURCE_DIR}/doc/man")
endif()
