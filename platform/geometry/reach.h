// Whether a user can take hold of a window that the monitors show only in
// part, and where a window that nobody can reach goes back to. One rule, for
// a start at a saved place and for monitors that change while the program
// runs. Device pixels throughout, all in one system of coordinates (the
// primary monitor's top-left corner at (0, 0)).
#pragma once

#include <span>

#include "platform/base/win_types.h"
#include "platform/geometry/region.h"

namespace platform {

// What a monitor must show of a window for a user to take hold of it: a
// square this many pixels of 1/96 inch across (half an inch, a fingertip's
// target), lying wholly on the window's shape (not on a see-through part)
// and wholly on that one monitor, so that a press anywhere in it reaches the
// window.
inline constexpr int kGripPixels = 48;

// True when one of `monitors` shows a `grip` x `grip` square that lies
// wholly on `shape` (the window's client area pixels) of a window whose
// top-left corner stands at `at`.
bool Reachable(const Region& shape, POINT at, std::span<const RECT> monitors, int grip);

// Where a window of `size` that stands at `at` goes to be seen whole: onto
// the monitor nearest its centre, by the least move, so that its place
// against that monitor's nearer edges is kept; where it does not fit, its
// top-left corner on the monitor's. With no monitor: `at`.
POINT BringBack(POINT at, SIZE size, std::span<const RECT> monitors);

}  // namespace platform
