// A compositor's helper on the session bus: a script or extension running in
// the compositor that pushes the pointer's position to the program's object
// (session_pointer.h) when it moves. One per compositor: GNOME Shell's
// extension (gnome/), KWin's script (kwin/). The session pointer owns the
// connection and takes the pushes; a helper finds its compositor on the bus,
// sets itself going there, and says whose pushes count.
#pragma once

#include <chrono>
#include <string_view>

namespace platform::compositor {

// Names under tobbelin.invalid, reversed: a domain no one else can own.
inline constexpr const char* kPointerPath = "/invalid/tobbelin/Pointer";
inline constexpr const char* kDbusName = "org.freedesktop.DBus";
inline constexpr const char* kDbusPath = "/org/freedesktop/DBus";

class BusHelper {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~BusHelper() = default;
  // Whether a push from `sender` (a unique name on the bus) is the helper's.
  virtual bool Sends(std::string_view sender) const = 0;
  // Once a tick, while the bus is there.
  virtual void Tick(Clock::time_point now) = 0;
  // A push was taken, from this helper or another.
  virtual void Pushed() {}
  // The program leaves the bus: the last calls to go out before it does.
  virtual void Leave() {}
};

}  // namespace platform::compositor
