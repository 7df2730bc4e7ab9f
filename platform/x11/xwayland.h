// Whether the X server is XWayland, where X11 sees the pointer only while it
// is over an X11 window.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// Asks the server: XWayland 23.1 and later have an extension of that name;
// earlier ones name their RandR outputs XWAYLAND0, XWAYLAND1, ...
bool RunsOnXWayland(Display* display);

}  // namespace platform::x11
