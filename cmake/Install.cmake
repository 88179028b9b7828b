# What `cmake --install` puts where (cmake/InstallDirs.cmake), in two parts, and the Debian
# packages made of them (`cpack -G DEB`):
#   grubtide         (component game)    the game in games/, its data, launcher, icons, manual
#   grubtide-server  (component server)  the server and its verifier in bin/, the content the
#                                        verifier replays on, the systemd unit, manuals; no SDL
# The installed programs find their files relative to their own folder, so an install can be
# moved as a whole; only the unit names its program by an absolute path, written at install
# time for the prefix installed to.
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(configured ${PROJECT_BINARY_DIR}/packaging)
set(GRUBTIDE_MAINTAINER "The Grubtide developers <developers@grubtide.org>")

configure_file(${packaging}/org.grubtide.Grubtide.metainfo.xml
               ${configured}/org.grubtide.Grubtide.metainfo.xml @ONLY)

# Manual pages and the changelog go in gzip -9n form (no name or time in the header, so the same
# sources give the same bytes), as Debian ships them.
find_program(GZIP gzip REQUIRED)
function(grubtide_gzip in out)
  execute_process(COMMAND ${GZIP} -9nc INPUT_FILE ${in} OUTPUT_FILE ${out}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${in} failed")
  endif()
endfunction()
set(man_pages grubtide.6 grubtide-server.8 grubtide-verify.1)
foreach(page ${man_pages})
  configure_file(${packaging}/man/${page} ${configured}/man/${page} @ONLY)
  grubtide_gzip(${configured}/man/${page} ${configured}/man/${page}.gz)
endforeach()

# The changelog's newest entry must be this version: a release without its entry stops here.
file(STRINGS ${packaging}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^grubtide \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins \"${changelog_top}\": give version "
                      "${PROJECT_VERSION} an entry on top")
endif()
configure_file(${packaging}/changelog ${configured}/changelog COPYONLY)
grubtide_gzip(${configured}/changelog ${configured}/changelog.gz)

# The copyright file in Debian's machine-readable form, the license text from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${license}")
set(copyright_holder ${CMAKE_MATCH_1})
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" license_text "${license}")
string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
file(WRITE ${configured}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Grubtide
Upstream-Contact: ${GRUBTIDE_MAINTAINER}
Source: https://grubtide.org

Files: *
Copyright: ${copyright_holder}
License: Expat
${license_text}
")

# The game.
install(TARGETS grubtide RUNTIME DESTINATION ${GRUBTIDE_GAME_BINDIR} COMPONENT game)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${GRUBTIDE_GAME_DATADIR}/content
        COMPONENT game PATTERN FORMAT.md EXCLUDE)
install(DIRECTORY ${PROJECT_BINARY_DIR}/assets/ DESTINATION ${GRUBTIDE_GAME_DATADIR}/assets
        COMPONENT game PATTERN icons EXCLUDE)
install(DIRECTORY ${PROJECT_BINARY_DIR}/assets/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT game)
install(FILES ${packaging}/org.grubtide.Grubtide.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${configured}/org.grubtide.Grubtide.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
install(FILES ${configured}/man/grubtide.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
        COMPONENT game)
install(FILES ${configured}/copyright ${configured}/changelog.gz ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/grubtide COMPONENT game)

# The server and its verifier, with the content the verifier replays runs on (the same as the
# game's of this version: a run replays only on the content it was played on).
install(TARGETS grubtide-server grubtide-verify RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT server)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${GRUBTIDE_SERVER_DATADIR}/content
        COMPONENT server PATTERN FORMAT.md EXCLUDE)
install(FILES ${configured}/man/grubtide-server.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8
        COMPONENT server)
install(FILES ${configured}/man/grubtide-verify.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT server)
install(FILES ${configured}/copyright ${configured}/changelog.gz ${PROJECT_SOURCE_DIR}/server/API.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/grubtide-server COMPONENT server)
# nginx's site configuration for the servers, to copy and edit (README, "Production").
install(FILES ${PROJECT_SOURCE_DIR}/packaging/nginx/grubtide.conf
        DESTINATION ${GRUBTIDE_SERVER_DATADIR}/nginx COMPONENT server)
# systemd wants ExecStart absolute: the unit is written as it is installed, for the prefix it
# is installed to (a package's /usr, or cmake --install's --prefix).
install(CODE "
  set(GRUBTIDE_SERVER_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/grubtide-server\")
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${GRUBTIDE_SYSTEMD_UNIT_DIR}/grubtide-server.service\")
  message(STATUS \"Installing: \${unit}\")
  configure_file(\"${packaging}/grubtide-server.service.in\" \"\${unit}\" @ONLY)
" COMPONENT server)

# The logrotate rule for the server's log files: in /etc for the prefix /usr (a package), else
# in the prefix's own etc (file(INSTALL) puts DESTDIR in front); a package marks it a conffile,
# so an operator's edits are kept.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(etc \"/etc\")
  else()
    set(etc \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}\")
  endif()
  file(INSTALL \"${packaging}/grubtide-server.logrotate\"
       DESTINATION \"\${etc}/logrotate.d\" RENAME grubtide-server)
" COMPONENT server)
file(WRITE ${configured}/conffiles "/etc/logrotate.d/grubtide-server\n")

# The Debian packages (cpack -G DEB in the build folder), one per component, under /usr. Their
# library dependencies come from dpkg-shlibdeps; the game's font from fonts-dejavu-core.
set(CPACK_PACKAGE_NAME grubtide)
set(CPACK_PACKAGE_VENDOR "The Grubtide developers")
set(CPACK_PACKAGE_CONTACT ${GRUBTIDE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://grubtide.org")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME grubtide)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_GAME_DESCRIPTION "2D physics merge-drop arcade game
Move the dropper along the top of the container and drop foods; two foods of
the same tier that touch merge into the next tier and score. Merges fill three
charge bars that arm a bomb, a random clear and a special upgrade. The game
ends when the foods pile over the top. Accounts, records and the leaderboard
work offline, or against a grubtide-server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME grubtide-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${configured}/conffiles)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "backend server of the Grubtide game
Keeps the game's accounts, player records and leaderboards in SQLite or
PostgreSQL and serves them over HTTP and JSON, behind a reverse proxy with
TLS. Uploaded runs are replayed by grubtide-verify, in a sandbox, before they
reach a leaderboard. Comes with a systemd unit.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)

# The install as a player and an administrator get it: into a fresh prefix, moved elsewhere,
# and run (the game headless, a run record through the verifier) with the source and build
# trees hidden (tests/install/install_test.sh).
add_test(NAME InstallRunsWithoutTheBuildTree
  COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh
          ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_INSTALL_BINDIR}
          ${GRUBTIDE_GAME_BINDIR} ${GRUBTIDE_GAME_DATADIR} ${GRUBTIDE_SERVER_DATADIR}
          ${CMAKE_INSTALL_DATADIR} ${CMAKE_INSTALL_MANDIR} ${GRUBTIDE_SYSTEMD_UNIT_DIR})
set_tests_properties(InstallRunsWithoutTheBuildTree PROPERTIES TIMEOUT 300)
# Both packages built, read back and checked by lintian (no error, no warning).
find_program(LINTIAN lintian REQUIRED)
add_test(NAME DebianPackagesBuildAndPassLintian
  COMMAND ${PROJECT_SOURCE_DIR}/tests/install/package_test.sh ${PROJECT_BINARY_DIR} ${LINTIAN})
set_tests_properties(DebianPackagesBuildAndPassLintian PROPERTIES TIMEOUT 300 LABELS package)
# Every option each installed program has is in its manual page, and the pages render cleanly.
add_test(NAME ManPagesGiveEveryOption
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/install/man_pages_test.py
          $<TARGET_FILE:grubtide> ${configured}/man/grubtide.6
          $<TARGET_FILE:grubtide-server> ${configured}/man/grubtide-server.8
          $<TARGET_FILE:grubtide-verify> ${configured}/man/grubtide-verify.1)

# The AppStream metadata and the launcher, as the software centres read them.
find_program(APPSTREAMCLI appstreamcli REQUIRED)
add_test(NAME MetainfoIsValid
  COMMAND ${APPSTREAMCLI} validate --no-net --explain
          ${configured}/org.grubtide.Grubtide.metainfo.xml)
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
add_test(NAME DesktopFileIsValid
  COMMAND ${DESKTOP_FILE_VALIDATE} ${packaging}/org.grubtide.Grubtide.desktop)
