# Layers and their arrows (README "Layers"): app -> game -> engine -> base; game -> services ->
# base; services -> server only through grubtide_services_inprocess; server -> base.
#
# Every layer's library gets an include root of its own: a folder in the build tree that holds
# one link, named after the layer, to the layer's source folder. A target sees "engine/..." only
# when it links the engine, so an include against the arrows fails to compile; the repository
# root is on no include path. The layers check (tools/layers/check_layers.py, a CTest case)
# reads every include line and every library's links.

# grubtide_include_root(<target> <folder>): <target> and whoever links it publicly include
# "<folder>/..." (e.g. "services/ads/AdService.h" under the folder "services").
function(grubtide_include_root target folder)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
  get_filename_component(link ${root}/${folder} ABSOLUTE)
  if(NOT EXISTS ${link})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
