# Where an install puts each part, relative to the prefix (GNUInstallDirs and the FHS): the game
# as a game (games/, its data in share/games/grubtide), the server and its verifier as programs
# (bin/, the content the verifier replays on in share/grubtide-server). Each program finds its
# files relative to its own folder, so a prefix can be moved whole. cmake/Install.cmake says
# what goes where; the programs' CMakeLists.txt compile in the relative paths.
include(GNUInstallDirs)
set(GRUBTIDE_GAME_BINDIR "games" CACHE STRING "Where the game goes, relative to the prefix")
set(GRUBTIDE_GAME_DATADIR "${CMAKE_INSTALL_DATADIR}/games/grubtide" CACHE STRING
    "The game's content and generated art and sounds, relative to the prefix")
set(GRUBTIDE_SERVER_DATADIR "${CMAKE_INSTALL_DATADIR}/grubtide-server" CACHE STRING
    "The content the server's verifier replays runs on, relative to the prefix")
set(GRUBTIDE_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the systemd unit of grubtide-server goes, relative to the prefix")
