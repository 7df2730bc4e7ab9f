// An X server whose screen is made of real RandR outputs: Xorg with its
// dummy driver, on a display number it picks itself. Wine reads monitors
// from outputs (Xvfb has one, whatever RandR's monitors say), so this is
// how a Windows program under Wine gets two monitors, and sees one taken
// away. Xorg runs as root here, as on CI.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixture/child.h"

namespace tobbelin::test::wine {

class OutputsServer {
 public:
  // Each output's size; they stand side by side, the first one primary.
  static constexpr int kOutputWidth = 960;
  static constexpr int kOutputHeight = 1080;

  // Two outputs; what Xorg says goes to xorg.log in `folder`. Raises
  // std::runtime_error, with that log, when the server does not come up.
  explicit OutputsServer(const std::filesystem::path& folder);

  // ":N", for DISPLAY.
  const std::string& DisplayName() const { return displayName_; }
  // Turns on the first `count` outputs (1 or 2) and the others off, the
  // screen as wide as those that are on, as unplugging or plugging in a
  // monitor does. Raises std::runtime_error when xrandr fails.
  void Show(int count);

  // True when this machine can run it: Xorg with the dummy driver, and root.
  static bool Available();

 private:
  // What xrandr says; raises std::runtime_error when it fails.
  std::string Xrandr(const std::vector<std::string>& arguments) const;
  // How many outputs are on.
  int ShownOutputs() const;

  std::filesystem::path folder_;
  Child server_;
  std::string displayName_;
};

}  // namespace tobbelin::test::wine
