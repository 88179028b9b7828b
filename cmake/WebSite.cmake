# The browser build's programs and its site, from app/grubtide (where grubtide_app is defined).
#
#   grubtide       the page's game: grubtide.js and grubtide.wasm, assembled with the data (the
#                  content, the generated art and sounds, the fonts: tools/web/make_data.py, in
#                  packs), engine/web/page/ and the art generator's icons into
#                  ${GRUBTIDE_WEB_SITE_DIR} by tools/web/make_site.py (target `site`, built by
#                  default).
#   grubtide-node  the same program for Node.js, reading and writing the real file system: the
#                  headless runs of the cross-build check and the benchmarks.
set(GRUBTIDE_WEB_ASSETS_DIR "${PROJECT_SOURCE_DIR}/build/assets" CACHE PATH
    "The generated art and sounds (the desktop build's `assets` target makes them)")
set(GRUBTIDE_WEB_SITE_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the site goes")
set(GRUBTIDE_WEB_FONTS_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH
    "DejaVu Sans (fonts-dejavu-core), put where the game looks for it on Debian")
if(NOT EXISTS ${GRUBTIDE_WEB_ASSETS_DIR}/manifest.json)
  message(FATAL_ERROR "${GRUBTIDE_WEB_ASSETS_DIR} holds no generated assets: build the desktop "
                      "build's `assets` target first (scripts/web does)")
endif()

# Both programs: memory that grows with the pile.
set(web_link_options -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576)

# What the data file holds, made smaller for the download (tools/web/make_data.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(web_data ${CMAKE_BINARY_DIR}/data)
file(GLOB_RECURSE web_data_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*
     ${GRUBTIDE_WEB_ASSETS_DIR}/sprites/* ${GRUBTIDE_WEB_ASSETS_DIR}/sounds/*
     ${GRUBTIDE_WEB_ASSETS_DIR}/music/*)
add_custom_command(
  OUTPUT ${web_data}.stamp
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/web/make_data.py
          --content ${PROJECT_SOURCE_DIR}/content --assets ${GRUBTIDE_WEB_ASSETS_DIR}
          --fonts-dir ${GRUBTIDE_WEB_FONTS_DIR} --out ${web_data}
          --cache ${CMAKE_BINARY_DIR}/png-cache
  COMMAND ${CMAKE_COMMAND} -E touch ${web_data}.stamp
  DEPENDS ${web_data_sources} ${PROJECT_SOURCE_DIR}/tools/web/make_data.py
  COMMENT "Preparing the web data in ${web_data}"
  VERBATIM)
add_custom_target(web_data DEPENDS ${web_data}.stamp)

# The page writes the data packs into the in-memory file system itself (engine/web/page).
add_executable(grubtide main.cpp)
target_link_libraries(grubtide PRIVATE grubtide_app grubtide_engine_web)
target_link_options(grubtide PRIVATE ${web_link_options} -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS']")

add_executable(grubtide-node main.cpp)
target_link_libraries(grubtide-node PRIVATE grubtide_app grubtide_engine_web)
target_link_options(grubtide-node PRIVATE ${web_link_options} -sENVIRONMENT=node -sNODERAWFS=1
  -sEXIT_RUNTIME=1)

set(page ${PROJECT_SOURCE_DIR}/engine/web/page)
set(made ${CMAKE_CURRENT_BINARY_DIR})
add_custom_command(
  OUTPUT ${GRUBTIDE_WEB_SITE_DIR}/index.html
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/web/make_site.py
          --js ${made}/grubtide.js --wasm ${made}/grubtide.wasm --data ${web_data}
          --page ${page} --icons ${GRUBTIDE_WEB_ASSETS_DIR}/icons/hicolor
          --cache ${CMAKE_BINARY_DIR}/png-cache --out ${GRUBTIDE_WEB_SITE_DIR}
  DEPENDS grubtide web_data ${web_data}.stamp ${page}/index.html ${page}/sw.js
          ${PROJECT_SOURCE_DIR}/tools/web/make_site.py ${PROJECT_SOURCE_DIR}/tools/web/make_data.py
  COMMENT "Assembling the site in ${GRUBTIDE_WEB_SITE_DIR}"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${GRUBTIDE_WEB_SITE_DIR}/index.html)
