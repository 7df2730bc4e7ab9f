// The program's window on a test's desktop: waiting for it, and the start
// most tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/fixture/companion.h"
#include "tests/x11/desktop.h"

namespace tobbelin::test::x11 {

// The one window of the class "tobbelin" once the window manager manages it
// and it is on the screen; 0 (and a test failure) if none comes within
// kEndsWithin.
WindowId WaitForWindow(const Desktop& desktop, Companion& companion);

// One copy started on a desktop of its own (openbox) from `settings`, by
// default with its window's corner at (800, 400), its window shown.
class ShownHeadTest : public ::testing::Test {
 protected:
  explicit ShownHeadTest(
      std::string settings = "[Ferrowind Tobbelin]\r\nTop=6000\r\nLeft=12000\r\n")
      : settings_(std::move(settings)) {}
  void SetUp() override;

  std::string settings_;

  Desktop desktop_;
  Companion companion_{desktop_.ClientEnvironment()};
  Child* run_ = nullptr;
  WindowId window_ = 0;
};

}  // namespace tobbelin::test::x11
