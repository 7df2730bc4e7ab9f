# Fails when a file includes a header of a layer above its own or beside it,
# so the layers point one way: app, then watcher, then shaping and settings,
# then the platform's layers from the form runtime down to its base; the
# backends (posix, headless, x11, win32) rest on them; under x11, the GNOME
# offer rests on the compositor bridge, which rests on posix and knows
# nothing of X11; the window alone includes assets. A folder of platform/ is
# a layer of its own, its subfolders part of it. Run:
#   cmake -DROOT=<source dir> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
set(core platform/forms platform/calls platform/system platform/geometry platform/drawing
    platform/text platform/base)
set(may_include_app app watcher settings ${core})
set(may_include_watcher watcher shaping settings ${core} assets)
set(may_include_shaping shaping ${core})
set(may_include_settings settings ${core})
# Each platform layer may include itself and those after it in `core`.
set(below ${core})
foreach(layer IN LISTS core)
  set(may_include_${layer} ${below})
  list(POP_FRONT below)
endforeach()
set(may_include_platform/posix platform/posix ${core})
set(may_include_platform/headless platform/headless platform/posix ${core})
set(may_include_platform/compositor platform/compositor platform/posix ${core})
set(may_include_platform/gnome_offer platform/gnome_offer platform/compositor platform/posix
    ${core})
set(may_include_platform/x11 platform/x11 platform/gnome_offer platform/compositor platform/posix
    ${core})
set(may_include_platform/win32 platform/win32 ${core})
set(may_include_assets assets)
set(layers app watcher shaping settings ${core} platform/posix platform/headless
    platform/compositor platform/gnome_offer platform/x11 platform/win32 assets)

# The layer a path names: its first folder, or its first two under platform/.
function(layer_of path out)
  if(path MATCHES "^platform/([^/]+)/")
    set(${out} "platform/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(bad "")
file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp"
     "${ROOT}/watcher/*.h" "${ROOT}/watcher/*.cpp" "${ROOT}/shaping/*.h" "${ROOT}/shaping/*.cpp"
     "${ROOT}/settings/*.h" "${ROOT}/settings/*.cpp" "${ROOT}/platform/*.h"
     "${ROOT}/platform/*.cpp" "${ROOT}/assets/*.h" "${ROOT}/assets/*.cpp")
foreach(source IN LISTS sources)
  layer_of("${source}" layer)
  if(NOT layer IN_LIST layers)
    list(APPEND bad "${source} lies in no layer")
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    layer_of("${header}" target)
    # Anything else (tests/, tools/) is no layer: the program includes none of it.
    if(NOT target IN_LIST may_include_${layer})
      list(JOIN may_include_${layer} ", " allowed)
      list(APPEND bad "${source} includes ${header} (${layer}/ may include ${allowed})")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" bad)
  message(FATAL_ERROR "Includes against the layers:\n${bad}")
endif()
message(STATUS "Every include points down the layers.")
