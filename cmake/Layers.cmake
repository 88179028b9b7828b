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

# Every target of the directory tree below `dir`, in definition order.
function(grubtide_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    grubtide_collect_targets(${child} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(grubtide_json_list out)
  set(items "")
  foreach(item ${ARGN})
    string(REPLACE "\\" "\\\\" item "${item}")
    string(REPLACE "\"" "\\\"" item "${item}")
    list(APPEND items "\"${item}\"")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

# Writes every library's and program's links, include folders and sources as JSON, for the
# layers check (a target's layer is the folder its sources are in). Call once, after every
# target is defined.
function(grubtide_write_link_graph file)
  grubtide_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(entries "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    set(fields "\"name\": \"${target}\"")
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES INCLUDE_DIRECTORIES
                     INTERFACE_INCLUDE_DIRECTORIES SOURCES)
      set(values "")
      if(NOT (type STREQUAL "INTERFACE_LIBRARY" AND NOT property MATCHES "^INTERFACE_|^SOURCES$"))
        get_target_property(values ${target} ${property})
        if(NOT values)
          set(values "")
        endif()
      endif()
      grubtide_json_list(json ${values})
      string(APPEND fields ", \"${property}\": ${json}")
    endforeach()
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
    list(APPEND entries "  {${fields}, \"SOURCE_DIR\": \"${dir}\"}")
  endforeach()
  list(JOIN entries ",\n" body)
  file(WRITE ${file} "{\"sourceRoot\": \"${PROJECT_SOURCE_DIR}\",\n \"binaryRoots\": [\"${PROJECT_BINARY_DIR}\"],\n \"targets\": [\n${body}\n]}\n")
endfunction()
