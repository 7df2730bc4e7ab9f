// How long the X11 window system waits for the server, the window manager
// and the session bus to act, shared by its windows, pointer and loop.
#pragma once

#include <chrono>

namespace platform::x11 {

// How long a move of ours may take to show in a configure event. Past it,
// the window manager has put the window elsewhere than asked.
constexpr auto kMoveSettles = std::chrono::seconds(1);
// Without a window manager the program itself keeps its window above; two
// such programs would raise in turns, so not more often than this.
constexpr auto kRaiseInterval = std::chrono::milliseconds(100);
// How often a session bus that went away is looked for again.
constexpr auto kBusLookInterval = std::chrono::seconds(2);
// How long a window manager may take to act on a change of the desktop: to
// take the window over once it has come (frame it, set its state), or to
// move windows once the monitors changed.
constexpr auto kManagerSettles = std::chrono::seconds(2);
// A window not shown this long after it first asked: something keeps it
// hidden, and the user is told rather than left with nothing on the screen.
constexpr auto kShownWithin = std::chrono::seconds(5);

}  // namespace platform::x11
