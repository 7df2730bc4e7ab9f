// Under XWayland the pointer is told twice. X11 knows it exactly, but only
// while it is over an X11 window (the program's own included); elsewhere its
// position stands still where it left the last one, and nothing in X11 says
// so for certain (GNOME keeps naming the last window as XQueryPointer's
// child; KWin names None, but names a window mapped later under that stale
// position). A compositor's helper knows it everywhere, but pushes it only
// when it moves, and counts in the compositor's coordinates, laid on the
// root to the pixel at best. So X11's position is taken while it moves, the
// helper's when it pushes while X11's stands still; in between, the last
// one taken. Pure: asked once a tick.
#pragma once

#include <optional>

#include "platform/base/win_types.h"

namespace platform::compositor {

class PointerChoice {
 public:
  // The helper's last push laid on the root, and whether it came since the
  // last tick.
  struct HelperLook {
    POINT at;
    bool pushed = false;
  };

  // The pointer's root position this tick, from what X11 says (none when
  // it cannot be asked) and the helper; none when neither tells it.
  std::optional<POINT> Choose(std::optional<POINT> x11, std::optional<HelperLook> helper);

 private:
  std::optional<POINT> lastX11_;
  bool helperTaken_ = false;  // the helper's was the last taken
};

}  // namespace platform::compositor
