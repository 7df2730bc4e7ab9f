// Under XWayland the pointer is told twice. X11 knows it exactly, but only
// while it is over an X11 window (the program's own included); elsewhere its
// position stands still where it left the last one. A compositor's helper
// knows it everywhere, but pushes it only when it moves, and counts in the
// compositor's coordinates, laid on the root to the pixel at best. So X11's
// position is taken while it moves, the helper's when it pushes while X11's
// stands still; in between, the last one taken. Pure: asked once a tick.
#pragma once

#include <optional>

#include "platform/base/win_types.h"

namespace platform::x11 {

class PointerChoice {
 public:
  // What X11 says this tick: the root position, and whether X11 says the
  // pointer is over one of its windows in a way that can be trusted (KWin
  // tells it by XQueryPointer's child; GNOME keeps naming the last window).
  struct X11Look {
    POINT at;
    bool overWindow = false;
  };
  // The helper's last push laid on the root, and whether it came since the
  // last tick.
  struct HelperLook {
    POINT at;
    bool pushed = false;
  };

  // The pointer's root position this tick; none when neither tells it.
  std::optional<POINT> Choose(std::optional<X11Look> x11, std::optional<HelperLook> helper);

 private:
  std::optional<POINT> lastX11_;
  bool helperTaken_ = false;  // the helper's was the last taken
};

}  // namespace platform::x11
