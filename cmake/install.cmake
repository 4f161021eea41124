# Installing the game like any desktop game: the binary, its menu entry, icons in the hicolor
# theme, a section-6 manual page, the software-centre description and the copyright file; and a
# Debian package of the same tree (`cpack --preset deb`, from the `package` build, which builds
# the game alone). debian/ packages the same install for dpkg-buildpackage, with debhelper
# doing what ROWFALL_DEBIAN_PACKAGE does here (stripping, the changelog, the copyright file),
# and the board's server beside the game (ROWFALL_INSTALL_BOARD, which debian/rules sets, for
# its package rowfall-board). The development tools (rowfall-sim, make-icon) are never installed.
#
# lintian (Debian 12's, 2.116.3) says nothing about any of the packages at any level,
# informational and pedantic included (the game's and the board's, from cpack and debian/), nor
# about the source package (`lintian -I --pedantic -E`;
# tests/package checks it). Choices made on purpose that a packager may wonder about:
#   - a native package (version 1.0.0, no Debian revision): it is built from this tree by its
#     own developers, so Debian's changelog is share/doc/rowfall/changelog.gz. A "-1" revision
#     would ask for changelog.Debian.gz and, as a first upload, a closed Debian bug that the
#     package does not have (initial-upload-closes-no-bugs).
#   - no Homepage field: the game has no web page of its own.
#   - the binary stripped of .comment and .note, as dh_strip does (binary-has-unneeded-section).
#   - rowfall-board in the section net (a server, no game: package-section-games-but-contains-
#     no-game), in /usr/bin, its unit in /lib/systemd/system (Debian 12's place for packages'
#     units) installed but neither enabled nor started: a board is set up before it runs.
# Any new tag is to be fixed, or written here with its reason and allowed in tests/package.
include(GNUInstallDirs)

set(ROWFALL_APPSTREAM_ID org.rowfall.rowfall)
# The date of the release named by the project's version, shown in the manual, the software
# centre and Debian's changelog; also the packages' timestamps outside a git checkout.
set(ROWFALL_RELEASE_DATE 2026-12-20)
set(ROWFALL_RELEASE_DATE_RFC2822 "Sun, 20 Dec 2026 00:00:00 +0000")
set(ROWFALL_RELEASE_EPOCH 1797724800)

option(ROWFALL_DEBIAN_PACKAGE
       "Lay out the install tree as the Debian package does (the package preset sets this)" OFF)
# debian/rules turns this off: debhelper installs the copyright file and the changelog itself.
option(ROWFALL_INSTALL_COPYRIGHT "Install the copyright file, and the licence or the changelog"
       ON)
# The packager's own name and address; nothing is made up when neither this nor Debian's usual
# DEBFULLNAME and DEBEMAIL is set: the package build then stops and says what to set.
set(maintainer_default "")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(ROWFALL_PACKAGE_MAINTAINER "${maintainer_default}"
    CACHE STRING "Maintainer of the Debian package, as 'Full Name <address>'")
if(ROWFALL_DEBIAN_PACKAGE AND NOT ROWFALL_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR
          "The Debian package needs its maintainer: configure with "
          "-DROWFALL_PACKAGE_MAINTAINER=\"Your Name <you@example.org>\" "
          "(or set DEBFULLNAME and DEBEMAIL); it is '${ROWFALL_PACKAGE_MAINTAINER}'.")
endif()
# The package is built from this tree by its own developers, so it is a native one: its version
# is the game's, and Debian's changelog is share/doc/rowfall/changelog.gz.
set(ROWFALL_DEBIAN_VERSION ${PROJECT_VERSION})

set(ROWFALL_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(ROWFALL_GENERATED_DATA_DIR ${PROJECT_BINARY_DIR}/data)
configure_file(${ROWFALL_DATA_DIR}/rowfall.6.in ${ROWFALL_GENERATED_DATA_DIR}/rowfall.6 @ONLY)
configure_file(${ROWFALL_DATA_DIR}/${ROWFALL_APPSTREAM_ID}.metainfo.xml.in
               ${ROWFALL_GENERATED_DATA_DIR}/${ROWFALL_APPSTREAM_ID}.metainfo.xml @ONLY)

# Manual pages and Debian's changelog are installed compressed; -n keeps the file's name and
# time out of the gzip header so that the same text gives the same bytes.
function(rowfall_gzip target file)
  add_custom_command(OUTPUT ${file}.gz COMMAND gzip -9 -n -f -k ${file} DEPENDS ${file}
                     COMMENT "Compressing ${file}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
  # Built with the program (the game unless named), so that building its target alone makes
  # all it installs.
  set(program rowfall)
  if(ARGC GREATER 2)
    set(program ${ARGV2})
  endif()
  add_dependencies(${program} ${target})
endfunction()
rowfall_gzip(rowfall_manual ${ROWFALL_GENERATED_DATA_DIR}/rowfall.6)

# The shared board of best scores, installed only where asked (debian/rules asks, for the
# rowfall-board package; the game's own install and its cpack package hold the game alone):
# the program, its manual page, its systemd unit naming the installed program, and in
# share/doc/rowfall-board its documentation with the sample reverse-proxy configuration.
option(ROWFALL_INSTALL_BOARD "Install rowfall-board, its manual page, unit and documentation" OFF)
if(ROWFALL_INSTALL_BOARD)
  if(NOT ROWFALL_BUILD_BOARD)
    message(FATAL_ERROR "ROWFALL_INSTALL_BOARD needs ROWFALL_BUILD_BOARD")
  endif()
  # A server and its keeper's command, not a game: bin/, whatever the game's folder.
  set(ROWFALL_BOARD_INSTALL_BINDIR bin CACHE STRING "Where rowfall-board goes, under the prefix")
  # Debian 12 keeps the units of its packages in /lib/systemd/system.
  set(ROWFALL_SYSTEMD_UNIT_DIR ${CMAKE_INSTALL_PREFIX}/lib/systemd/system
      CACHE PATH "Where the board's systemd unit goes")
  set(board_doc ${CMAKE_INSTALL_DATADIR}/doc/rowfall-board)
  install(TARGETS rowfall-board RUNTIME DESTINATION ${ROWFALL_BOARD_INSTALL_BINDIR})
  configure_file(${ROWFALL_DATA_DIR}/rowfall-board.1.in ${ROWFALL_GENERATED_DATA_DIR}/rowfall-board.1
                 @ONLY)
  rowfall_gzip(rowfall_board_manual ${ROWFALL_GENERATED_DATA_DIR}/rowfall-board.1 rowfall-board)
  install(FILES ${ROWFALL_GENERATED_DATA_DIR}/rowfall-board.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The unit as data/systemd has it, for a program in /usr/local/bin, but naming this install's.
  set(unit ${ROWFALL_DATA_DIR}/systemd/rowfall-board.service)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${unit})
  file(READ ${unit} unit_text)
  string(REPLACE "ExecStart=/usr/local/bin/rowfall-board "
                 "ExecStart=${CMAKE_INSTALL_PREFIX}/${ROWFALL_BOARD_INSTALL_BINDIR}/rowfall-board "
                 unit_text "${unit_text}")
  file(WRITE ${ROWFALL_GENERATED_DATA_DIR}/systemd/rowfall-board.service "${unit_text}")
  install(FILES ${ROWFALL_GENERATED_DATA_DIR}/systemd/rowfall-board.service
          DESTINATION ${ROWFALL_SYSTEMD_UNIT_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/board.md DESTINATION ${board_doc})
  install(FILES ${ROWFALL_DATA_DIR}/board/nginx.conf DESTINATION ${board_doc}/examples)
  set(board_install_folders ${ROWFALL_BOARD_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
      ${ROWFALL_SYSTEMD_UNIT_DIR} ${board_doc}/examples)
endif()

# Uninstalling leaves no folder that the install made. Before anything is copied, every folder
# the install is about to make (a destination and its parents that are not there yet) is
# written to install_folders.txt beside CMake's install_manifest.txt, deepest first, so that
# README's uninstall can remove those left empty. A folder of an earlier install from this
# build under the same prefix that is still there stays in the list.
set(rowfall_install_folders ${CMAKE_INSTALL_BINDIR} ${ROWFALL_CLIPS_INSTALL_DIR} ${board_install_folders}
    ${CMAKE_INSTALL_DATADIR}/applications
    ${CMAKE_INSTALL_MANDIR}/man6 ${CMAKE_INSTALL_DATADIR}/metainfo)
if(ROWFALL_INSTALL_COPYRIGHT)
  list(APPEND rowfall_install_folders ${CMAKE_INSTALL_DOCDIR})
endif()
file(GLOB icon_folders RELATIVE ${ROWFALL_DATA_DIR}/icons LIST_DIRECTORIES true
     ${ROWFALL_DATA_DIR}/icons/hicolor/*/apps)
foreach(folder IN LISTS icon_folders)
  list(APPEND rowfall_install_folders ${CMAKE_INSTALL_DATADIR}/icons/${folder})
endforeach()
set(ROWFALL_INSTALL_FOLDERS_FILE ${PROJECT_BINARY_DIR}/install_folders.txt)
configure_file(${CMAKE_CURRENT_LIST_DIR}/install_folders.cmake.in
               ${PROJECT_BINARY_DIR}/install_folders.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/install_folders.cmake)

install(TARGETS rowfall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The clip maker, which the game loads from there for --video.
install(TARGETS rowfall-clips LIBRARY DESTINATION ${ROWFALL_CLIPS_INSTALL_DIR})
if(ROWFALL_DEBIAN_PACKAGE)
  # Stripped as Debian strips its packages' programs and libraries: the symbols (a library's
  # dynamic ones stay), and the compiler's notes.
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/rowfall\"
                COMMAND_ERROR_IS_FATAL ANY)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ROWFALL_CLIPS_INSTALL_DIR}/rowfall-clips.so\"
                COMMAND_ERROR_IS_FATAL ANY)")
endif()
install(FILES ${ROWFALL_DATA_DIR}/rowfall.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icons are generated once by tools/make-icon/regenerate.sh and kept in the repository.
install(DIRECTORY ${ROWFALL_DATA_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${ROWFALL_GENERATED_DATA_DIR}/rowfall.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${ROWFALL_GENERATED_DATA_DIR}/${ROWFALL_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The copyright file in Debian's machine-readable form, in share/doc/rowfall. It points at
# Debian's copy of the licence; elsewhere the licence's text goes beside it. The README, which
# the manual page names for what it does not say, goes beside them: compressed in the Debian
# package, as Debian compresses documentation (debian/docs names it for dh_installdocs).
if(NOT ROWFALL_INSTALL_COPYRIGHT)
elseif(ROWFALL_DEBIAN_PACKAGE)
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  configure_file(${PROJECT_SOURCE_DIR}/README.md ${ROWFALL_GENERATED_DATA_DIR}/README.md COPYONLY)
  rowfall_gzip(rowfall_readme ${ROWFALL_GENERATED_DATA_DIR}/README.md)
  install(FILES ${ROWFALL_GENERATED_DATA_DIR}/README.md.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  configure_file(${ROWFALL_DATA_DIR}/debian/changelog.in ${ROWFALL_GENERATED_DATA_DIR}/changelog
                 @ONLY)
  rowfall_gzip(rowfall_debian_changelog ${ROWFALL_GENERATED_DATA_DIR}/changelog)
  install(FILES ${ROWFALL_GENERATED_DATA_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${PROJECT_SOURCE_DIR}/LICENSE
                ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# cpack --preset deb, after configuring and building the package preset, writes
# build/package/rowfall_<version>_<arch>.deb installing to /usr, the game in /usr/games.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rowfall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Rowfall developers")
set(CPACK_PACKAGE_CONTACT "${ROWFALL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ROWFALL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fixed-screen arcade shooter")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (SDL 2, AdPlug, the C++ runtime) are found by dpkg-shlibdeps from the
# binary itself, so the list follows whatever the build links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above becomes the package's first description line; this is the long text.
set(CPACK_PACKAGE_DESCRIPTION
    "A formation of 55 invaders marches sideways across the screen and steps down
each time it touches a side, while the player slides a cannon along the bottom,
fires one shot at a time and takes cover behind four shields that wear away
where they are hit. Paced at 70 refreshes a second, with the sound of an
emulated FM synthesizer chip. Keyboard or gamepad. The settings file is read,
never written; what the game keeps between runs stays in the player's XDG
folders.")
# Read by cpack itself: refuses a build that is not the package's, and dates every file in the
# package at the last commit, so that two runs from one commit give the same bytes.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_project_config.cmake.in
               ${PROJECT_BINARY_DIR}/cpack_project_config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_project_config.cmake)
include(CPack)
