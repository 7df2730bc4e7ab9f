/*
 * Waits for the program's single window of class "tobbelin" to become viewable, and gives
 * shown-head tests a shared start: write the settings, start a copy, then wait for its window.
 */
#include "tests/x11/shown_head.h"

#include <cstddef>
#include <string>

namespace tobbelin::test::x11 {

WindowId WaitForWindow(const Desktop& desktop, Companion& companion) {
  WindowId found = 0;
  std::size_t seen = 0;
  const bool shown = WaitUntil(
      [&] {
        const auto windows = desktop.WindowsOfClass("tobbelin");
        // Kept outside the lambda so the failure message can report the count from the last poll.
        seen = windows.size();
        // Two windows of the class, or one that is not yet viewable, both count as not shown.
        if (windows.size() != 1 || !desktop.Viewable(windows[0])) return false;
        found = windows[0];
        return true;
      },
      kEndsWithin);
  if (!shown) {
    // What the last copy did tells a lost start from a slow or hidden one.
    ADD_FAILURE() << "no window of class tobbelin came (" << seen
                  << " of that class at the end; the last copy " << companion.LastRun()
                  << "); output: " << companion.Output();
    return 0;
  }
  return found;
}

void ShownHeadTest::SetUp() {
  companion_.WriteSettings(settings_);
  run_ = &companion_.Start();
  window_ = WaitForWindow(desktop_, companion_);
  // A fatal failure here stops the test body from running with window_ at 0.
  ASSERT_NE(window_, 0u);
}

}  // namespace tobbelin::test::x11
