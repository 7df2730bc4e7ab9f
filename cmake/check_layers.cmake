# Fails when a file includes a header of a layer above its own or beside it,
# so the layers point one way: app, then watcher, then shaping and settings,
# then platform; the window alone includes assets. Run:
#   cmake -DROOT=<source dir> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
set(layers app watcher shaping settings platform assets)
set(may_include_app app watcher settings platform)
set(may_include_watcher watcher shaping settings platform assets)
set(may_include_shaping shaping platform)
set(may_include_settings settings platform)
set(may_include_platform platform)
set(may_include_assets assets)

set(bad "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" target "${line}")
      # Anything else (tests/, tools/) is no layer: the program includes none of it.
      if(NOT target IN_LIST may_include_${layer})
        list(JOIN may_include_${layer} ", " allowed)
        list(APPEND bad "${source} includes ${target}/ (${layer}/ may include ${allowed})")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" bad)
  message(FATAL_ERROR "Includes against the layers:\n${bad}")
endif()
message(STATUS "Every include points down the layers.")
