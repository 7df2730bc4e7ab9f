// The monitors: the primary one, where the program's coordinates have their
// origin and what its "screen" is, and the others beside it.
#pragma once

#include <vector>

#include "platform/base/win_types.h"

namespace platform::x11 {

struct Monitor {
  RECT area;  // root window pixels
  bool primary = false;
};

// The primary monitor among `monitors`, else the first one, else the whole
// root window of `rootWidth` x `rootHeight`.
RECT PrimaryArea(const std::vector<Monitor>& monitors, int rootWidth, int rootHeight);

// Every monitor's area on the root window of `rootWidth` x `rootHeight`,
// counted from the primary's top-left corner (the program's coordinates);
// without monitors, the whole root window.
std::vector<RECT> MonitorAreas(const std::vector<Monitor>& monitors, int rootWidth, int rootHeight);

}  // namespace platform::x11
