# What `cmake --install` puts where (GNUInstallDirs), and the Debian package (`cpack -G DEB`).
# The installed game finds its content and generated assets relative to its own folder
# (<bindir>/<relative path to datadir>/grubtide), so an install can be moved as a whole.
include(GNUInstallDirs)
set(GRUBTIDE_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the systemd unit of grubtide-server goes, relative to the prefix")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(configured ${PROJECT_BINARY_DIR}/packaging)
configure_file(${packaging}/org.grubtide.Grubtide.metainfo.xml
               ${configured}/org.grubtide.Grubtide.metainfo.xml @ONLY)
configure_file(${packaging}/grubtide-server.service.in ${configured}/grubtide-server.service
               @ONLY)
configure_file(${packaging}/man/grubtide.6 ${configured}/grubtide.6 @ONLY)
configure_file(${packaging}/man/grubtide-server.8 ${configured}/grubtide-server.8 @ONLY)

install(TARGETS grubtide grubtide-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/grubtide/content
        PATTERN FORMAT.md EXCLUDE)
install(DIRECTORY ${PROJECT_BINARY_DIR}/assets/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/grubtide/assets
        PATTERN icons EXCLUDE)
install(DIRECTORY ${PROJECT_BINARY_DIR}/assets/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${packaging}/org.grubtide.Grubtide.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${configured}/org.grubtide.Grubtide.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${configured}/grubtide.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${configured}/grubtide-server.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES ${configured}/grubtide-server.service DESTINATION ${GRUBTIDE_SYSTEMD_UNIT_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The Debian package (cpack -G DEB in the build folder): one package with both programs under
# /usr; its library dependencies come from dpkg-shlibdeps, the font from fonts-dejavu-core.
# Nothing installed names the prefix, so the package may differ from CMAKE_INSTALL_PREFIX.
set(CPACK_PACKAGE_NAME grubtide)
set(CPACK_PACKAGE_VENDOR "The Grubtide developers")
set(CPACK_PACKAGE_CONTACT "The Grubtide developers <grubtide@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "2D physics merge-drop arcade game, with its backend server")
set(CPACK_PACKAGE_DESCRIPTION
    "Drop foods into a container; two foods of the same tier that touch merge into the\nnext tier and score. Includes grubtide-server, the game's accounts, records and\nleaderboard backend, with a systemd unit.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://grubtide.org")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)

# The install as a player gets it: into a fresh prefix, moved elsewhere, and run headless with
# the source and build trees hidden (tests/install/install_test.sh).
add_test(NAME InstallRunsWithoutTheBuildTree
  COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh
          ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_INSTALL_BINDIR}
          ${CMAKE_INSTALL_DATADIR} ${CMAKE_INSTALL_MANDIR} ${GRUBTIDE_SYSTEMD_UNIT_DIR})
set_tests_properties(InstallRunsWithoutTheBuildTree PROPERTIES TIMEOUT 300)
add_test(NAME DebianPackageBuilds
  COMMAND ${PROJECT_SOURCE_DIR}/tests/install/package_test.sh ${PROJECT_BINARY_DIR})
set_tests_properties(DebianPackageBuilds PROPERTIES TIMEOUT 300)

# The AppStream metadata and the launcher, as the software centres read them.
find_program(APPSTREAMCLI appstreamcli REQUIRED)
add_test(NAME MetainfoIsValid
  COMMAND ${APPSTREAMCLI} validate --no-net --explain
          ${configured}/org.grubtide.Grubtide.metainfo.xml)
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
add_test(NAME DesktopFileIsValid
  COMMAND ${DESKTOP_FILE_VALIDATE} ${packaging}/org.grubtide.Grubtide.desktop)
