#include "platform/x11/window_visual.h"

#include <X11/Xutil.h>

namespace platform::x11 {

WindowVisual ChooseWindowVisual(Display* display, int screen, bool composited) {
  XVisualInfo info{};
  if (composited && XMatchVisualInfo(display, screen, 32, TrueColor, &info) != 0) {
    const unsigned long alpha = 0xFFFFFFFFUL & ~(info.red_mask | info.green_mask | info.blue_mask);
    if (alpha != 0) {
      // A visual other than the root's needs a colormap of its own.
      const Colormap colormap =
          XCreateColormap(display, XRootWindow(display, screen), info.visual, AllocNone);
      return {info.visual, info.depth, alpha, colormap};
    }
  }
  return {XDefaultVisual(display, screen), XDefaultDepth(display, screen), 0, None};
}

}  // namespace platform::x11
