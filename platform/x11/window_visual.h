// The visual the program's windows are made with: under a compositing manager, one
// with an alpha channel (32 bits, ARGB) where the screen offers it, so that
// the see-through parts show what is behind them, live (XWayland's under
// KWin 5.27 would otherwise show a picture of what lay there when the window
// came); else the screen's default visual. Without a compositing manager the alpha
// channel would do nothing but cost: the server itself then composites such
// a window, and tells it that it is never covered.
#pragma once

// X11's headers last: their macros (Below, None, Status) would clash with
// names in the project's headers.
#include <X11/Xlib.h>

namespace platform::x11 {

struct WindowVisual {
  Visual* visual;
  int depth;
  unsigned long alpha;  // the pixel bits of the alpha channel; 0 without one
  Colormap colormap;    // None: the parent's (the default visual's) is used
};

WindowVisual ChooseWindowVisual(Display* display, int screen, bool composited);

}  // namespace platform::x11
