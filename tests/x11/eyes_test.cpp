// The eyes on the screen: with the pointer off to one side of the head, both
// pupils sit 4 pixels from their eyes' centres towards it; wherever the
// pointer stops, the screen shows exactly the pixels the program drew.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/forms/forms.h"
#include "platform/headless/headless_system.h"
#include "tests/fixture/wait.h"
#include "tests/x11/desktop.h"
#include "tests/x11/picture.h"
#include "tests/x11/shown_head.h"
#include "watcher/eye_maths.h"
#include "watcher/f_wendrel.h"

namespace tobbelin::test::x11 {
namespace {

struct Side {
  const char* name;
  platform::POINT pointer;  // relative to the window's corner
  Offset direction;         // which way the pupils must turn
};

void PrintTo(const Side& side, std::ostream* out) {
  *out << side.name;
}

class EyesTest : public ShownHeadTest, public ::testing::WithParamInterface<Side> {};

TEST_P(EyesTest, BothPupilsTurnFourPixelsTowardsThePointer) {
  const platform::POINT at = desktop_.Position(window_);
  desktop_.MovePointer(at.x + GetParam().pointer.x, at.y + GetParam().pointer.y);

  const Offset want = GetParam().direction;
  for (const platform::POINT centre : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
    const platform::POINT eye{at.x + centre.x, at.y + centre.y};
    Offset seen{};
    // Along the direction: 4 pixels less what the eyeball's edge cuts off
    // the pupil; across it: not more than the pointer's slant gives.
    const auto turned = [&] {
      seen = PupilOffset(desktop_, eye);
      const double along = seen.x * want.x + seen.y * want.y;
      const double across = seen.x * want.y - seen.y * want.x;
      return along > 3.0 && along < 4.5 && std::abs(across) < 1.0;
    };
    // A tick or two after the pointer moved.
    EXPECT_TRUE(WaitUntil(turned, std::chrono::seconds(2)))
        << "eye at " << centre.x << "," << centre.y << ": pupil seen at " << seen.x << ","
        << seen.y;
  }
}

// The window is 277 x 220 with the eyes at y = 68; the pointer goes far off
// each side, level with the eyes or above/below the middle between them.
INSTANTIATE_TEST_SUITE_P(Sides, EyesTest,
                         ::testing::Values(Side{"left", {-300, 68}, {-1, 0}},
                                           Side{"right", {577, 68}, {1, 0}},
                                           Side{"up", {137, -380}, {0, -1}},
                                           Side{"down", {137, 660}, {0, 1}}),
                         [](const auto& param) { return std::string(param.param.name); });

// How soon the eyes turn: within two ticks of 70 ms from the pointer's move,
// and a margin for a busy machine (taking and reading the screen, the
// server's own turn). A slower timer (700 ms) misses it in nearly every one
// of the moves. Under a wrapper tool (valgrind) a tick itself takes longer:
// there only that the eyes turn at all is checked.
using EyesTimingTest = ShownHeadTest;

TEST_F(EyesTimingTest, TurnWithinTwoTicksOfEveryMove) {
  using Clock = std::chrono::steady_clock;
  const auto tick = std::chrono::milliseconds(70);
  const auto margin = std::chrono::milliseconds(160);
  const bool wrapped =
      std::getenv("TOBBELIN_TEST_WRAPPER") != nullptr;  // NOLINT(concurrency-mt-unsafe)
  const platform::POINT at = desktop_.Position(window_);
  const platform::POINT eye{at.x + watcher::kLeftEyeCentre.x, at.y + watcher::kLeftEyeCentre.y};
  for (int move = 0; move < 8; ++move) {
    const int side = move % 2 == 0 ? -1 : 1;  // left of the head, then right of it
    desktop_.MovePointer(side < 0 ? at.x - 300 : at.x + 577, eye.y);
    const auto moved = Clock::now();
    Offset seen{};
    const bool turned = WaitUntil(
        [&] {
          seen = PupilOffset(desktop_, eye);
          return seen.x * side > 3.0;
        },
        std::chrono::seconds(2));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - moved);
    ASSERT_TRUE(turned) << "move " << move << ": the pupil stays at " << seen.x << "," << seen.y;
    if (!wrapped) {
      EXPECT_LE(took, 2 * tick + margin) << "move " << move;
    }
    std::cout << "move " << move << ": turned after " << took.count() << " ms\n";
  }
}

// The head as the program draws it with its window's corner at `corner` and
// the pointer at `pointer`, after a tick: drawn without a display.
platform::Image DrawnHead(platform::POINT corner, platform::POINT pointer) {
  platform::headless::HeadlessSystem system;
  system.SetRecording(false);
  platform::Runtime runtime(system);
  auto& window = runtime.Instance<watcher::fWendrel>();
  window.SetLeft(static_cast<float>(corner.x * 15));
  window.SetTop(static_cast<float>(corner.y * 15));
  window.Show();
  system.MovePointer(pointer.x, pointer.y);
  system.Tick();
  return system.Window(window.hWnd()).image;
}

using EyesOnTheScreen = ShownHeadTest;

TEST_F(EyesOnTheScreen, AreThePixelsTheProgramDrewWhereverThePointerStops) {
  const platform::POINT at = desktop_.Position(window_);
  const platform::Image shape = ExpectedShape();
  // Far off and near, between the eyes, on an eye's centre, at slants that
  // put the pupils between pixels, and back where it began.
  const platform::POINT stops[] = {{at.x - 300, at.y + 68},  {at.x + 137, at.y + 70},
                                   {at.x + 94, at.y + 68},   {at.x + 181, at.y + 75},
                                   {at.x + 500, at.y - 333}, {0, 0},
                                   {at.x - 300, at.y + 68}};
  for (const platform::POINT pointer : stops) {
    desktop_.MovePointer(pointer.x, pointer.y);
    const platform::Image drawn = DrawnHead(at, pointer);
    int wrong = 0;
    // A tick or two after the pointer stopped.
    const bool same = WaitUntil(
        [&] {
          const platform::Image shot =
              desktop_.Screenshot(at.x, at.y, drawn.width(), drawn.height());
          wrong = 0;
          for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
              wrong += shape.at(x, y) == 1 && shot.at(x, y) != drawn.at(x, y);
            }
          }
          return wrong == 0;
        },
        std::chrono::seconds(2));
    EXPECT_TRUE(same) << wrong << " pixels differ with the pointer at " << pointer.x << ","
                      << pointer.y;
  }
}

}  // namespace
}  // namespace tobbelin::test::x11
