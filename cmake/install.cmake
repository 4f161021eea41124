# Installing the game like any desktop game: the binary, its menu entry, icons in the hicolor
# theme, a section-6 manual page and the software-centre description; and a Debian package of
# the same tree. The development tools (rowfall-sim, make-icon) are never installed.
include(GNUInstallDirs)

set(ROWFALL_APPSTREAM_ID org.rowfall.rowfall)
# The date of the release named by the project's version, shown in the manual and the
# software centre.
set(ROWFALL_RELEASE_DATE 2026-12-20)

set(ROWFALL_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(ROWFALL_GENERATED_DATA_DIR ${PROJECT_BINARY_DIR}/data)
configure_file(${ROWFALL_DATA_DIR}/rowfall.6.in ${ROWFALL_GENERATED_DATA_DIR}/rowfall.6 @ONLY)
configure_file(${ROWFALL_DATA_DIR}/${ROWFALL_APPSTREAM_ID}.metainfo.xml.in
               ${ROWFALL_GENERATED_DATA_DIR}/${ROWFALL_APPSTREAM_ID}.metainfo.xml @ONLY)

install(TARGETS rowfall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ROWFALL_DATA_DIR}/rowfall.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icons are generated once by tools/make-icon/regenerate.sh and kept in the repository.
install(DIRECTORY ${ROWFALL_DATA_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${ROWFALL_GENERATED_DATA_DIR}/rowfall.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${ROWFALL_GENERATED_DATA_DIR}/${ROWFALL_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# cpack, from a release build directory, makes rowfall_<version>_<arch>.deb installing to /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rowfall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Rowfall developers")
set(CPACK_PACKAGE_CONTACT "Rowfall developers <rowfall@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fixed-screen arcade shooter")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Rowfall developers <rowfall@localhost>")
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
emulated FM synthesizer chip. Keyboard or gamepad. Keeps no files.")
include(CPack)
