// The real executable, copied into a folder of its own with a settings file,
// started as a client of a test's display and (optionally) its session bus.
#pragma once

#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixture/child.h"

namespace tobbelin_wayland {

class Companion {
 public:
  // `environment`: what the display's clients get (DISPLAY, XAUTHORITY,
  // DBUS_SESSION_BUS_ADDRESS, ...); of it the program gets the display, its
  // cookie, and the bus when `withBus`. Its runtime folder is its own, with
  // no bus in it. `x`, `y`: where it starts, program pixels.
  Companion(const std::vector<std::string>& environment, bool withBus, int x, int y);
  ~Companion();
  Companion(const Companion&) = delete;
  Companion& operator=(const Companion&) = delete;

  test_fixture::Child& Start();
  std::optional<std::string> Settings() const;
  std::string Output() const;
  // Its $XDG_RUNTIME_DIR.
  std::filesystem::path RuntimeFolder() const { return folder_ / "runtime"; }

 private:
  std::filesystem::path folder_;
  std::vector<std::string> environment_;
  std::list<test_fixture::Child> runs_;
};

}  // namespace tobbelin_wayland
