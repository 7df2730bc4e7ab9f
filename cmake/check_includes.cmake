# Fails when code includes a window system's or the session bus's headers
# outside the folder that speaks to it: X11's only in platform/x11, Wayland's
# and sd-bus's only in platform/compositor (the bridge to a Wayland
# compositor), Windows' only in platform/win32.
# Run: cmake -DROOT=<source dir> -P check_includes.cmake
file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/app/*" "${ROOT}/watcher/*" "${ROOT}/shaping/*" "${ROOT}/settings/*" "${ROOT}/platform/*"
  "${ROOT}/assets/*.h" "${ROOT}/assets/*.cpp")
set(x11_headers "X11/")
set(compositor_headers "wayland-|systemd/")
set(win32_headers "windows\\.h|winuser\\.h|wingdi\\.h")
set(bad "")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "\\.(h|hpp|cpp|cc)$")
    continue()
  endif()
  set(refused "")
  foreach(folder IN ITEMS x11 compositor win32)
    if(NOT source MATCHES "^platform/${folder}/")
      list(APPEND refused "${${folder}_headers}")
    endif()
  endforeach()
  list(JOIN refused "|" refused)
  file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${refused})")
  if(lines)
    list(APPEND bad "${source}: ${lines}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "Window-system or session-bus headers outside their folder:\n${bad}")
endif()
message(STATUS "X11's, Wayland's, sd-bus's and Windows' headers only in their own folders.")
