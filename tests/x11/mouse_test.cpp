// Moving the head with the left button, and the double-click that stores its
// position in the settings file and ends the program.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <string>
#include <thread>

#include "tests/fixture/wait.h"
#include "tests/support/folders.h"
#include "tests/x11/desktop.h"
#include "tests/x11/picture.h"
#include "tests/x11/shown_head.h"

namespace tobbelin::test::x11 {
namespace {

constexpr platform::POINT kLeftEye{94, 68};  // solid, on the head

struct Drag {
  const char* name;
  platform::POINT travel;
};

void PrintTo(const Drag& drag, std::ostream* out) {
  *out << drag.name;
}

class DragTest : public ShownHeadTest, public ::testing::WithParamInterface<Drag> {};

TEST_P(DragTest, MovesTheWindowByThePointersTravel) {
  const platform::POINT start = desktop_.Position(window_);
  const platform::POINT travel = GetParam().travel;
  const platform::POINT grip{start.x + kLeftEye.x, start.y + kLeftEye.y};
  const auto reaches = [&](platform::POINT want) {
    platform::POINT seen;
    const bool there = WaitUntil([&] {
      seen = desktop_.Position(window_);
      return seen.x == want.x && seen.y == want.y;
    });
    EXPECT_TRUE(there) << "at " << seen.x << "," << seen.y << ", not " << want.x << "," << want.y;
  };
  // Halfway, with the button still down, the window already follows.
  desktop_.MovePointer(grip.x, grip.y);
  desktop_.Press(1);
  desktop_.Glide(grip.x, grip.y, travel.x / 2, travel.y / 2, 10);
  reaches({start.x + travel.x / 2, start.y + travel.y / 2});
  desktop_.Glide(grip.x + travel.x / 2, grip.y + travel.y / 2, travel.x - travel.x / 2,
                 travel.y - travel.y / 2, 10);
  desktop_.Release(1);
  const platform::POINT want{start.x + travel.x, start.y + travel.y};
  reaches(want);
  platform::POINT seen;
  // Let go: moving the pointer on moves the window no more.
  desktop_.MovePointer(want.x + kLeftEye.x + 50, want.y + kLeftEye.y + 50);
  desktop_.SyncWindowManager();
  seen = desktop_.Position(window_);
  EXPECT_EQ(seen.x, want.x);
  EXPECT_EQ(seen.y, want.y);
}

INSTANTIATE_TEST_SUITE_P(Ways, DragTest,
                         ::testing::Values(Drag{"right_and_down", {100, 60}},
                                           Drag{"left_and_up", {-150, -90}},
                                           // Far beyond the window's own size.
                                           Drag{"far_left", {-700, 0}}),
                         [](const auto& param) { return std::string(param.param.name); });

struct Session {
  const char* name;
  const char* before;  // nullptr: no settings file
  platform::POINT travel;
  const char* after;
  platform::POINT back;  // where the next start puts the window
};

void PrintTo(const Session& session, std::ostream* out) {
  *out << session.name;
}

class DoubleClickTest : public ::testing::TestWithParam<Session> {};

TEST_P(DoubleClickTest, StoresThePositionEndsAndTheNextStartComesBackThere) {
  const Session& s = GetParam();
  Desktop desktop;
  Companion companion(desktop.ClientEnvironment());
  if (s.before != nullptr) companion.WriteSettings(s.before);
  Child& first = companion.Start();
  WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  platform::POINT at = desktop.Position(window);
  if (s.travel.x != 0 || s.travel.y != 0) {
    desktop.Drag(at.x + kLeftEye.x, at.y + kLeftEye.y, s.travel.x, s.travel.y);
    const platform::POINT moved{at.x + s.travel.x, at.y + s.travel.y};
    ASSERT_TRUE(WaitUntil([&] {
      at = desktop.Position(window);
      return at.x == moved.x && at.y == moved.y;
    }));
  }
  desktop.MovePointer(at.x + kLeftEye.x, at.y + kLeftEye.y);
  desktop.DoubleClick();
  const auto code = first.WaitExit(kEndsWithin);
  ASSERT_TRUE(code.has_value()) << "still running after a double-click";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(companion.Settings().value_or("(no file)"), s.after);

  companion.Start();
  window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  const platform::POINT back = desktop.Position(window);
  EXPECT_EQ(back.x, s.back.x);
  EXPECT_EQ(back.y, s.back.y);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DoubleClickTest,
    ::testing::Values(
        // First start at (822, 0); 822 x 15 = 12330 twips.
        Session{"first_start",
                nullptr,
                {0, 0},
                "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n",
                {822, 0}},
        Session{"after_a_drag",
                nullptr,
                {100, 60},
                "[Ferrowind Tobbelin]\r\nTop=900\r\nLeft=13830\r\n",
                {922, 60}},
        // Other sections and lines stay exactly as they were.
        Session{"other_sections_survive",
                "; mine\r\n[Other]\r\nkey=value\r\n\r\n[Ferrowind Tobbelin]\r\nTop=1500\r\n"
                "Left=1500\r\n\r\n[Tail]\nx = 1\n",
                {30, 45},
                "; mine\r\n[Other]\r\nkey=value\r\n\r\n[Ferrowind Tobbelin]\r\nTop=2175\r\n"
                "Left=1950\r\n\r\n[Tail]\nx = 1\n",
                {130, 145}},
        Session{"partly_off_the_left_edge",
                "[Ferrowind Tobbelin]\r\nTop=1500\r\nLeft=3000\r\n",
                {-210, 0},
                "[Ferrowind Tobbelin]\r\nTop=1500\r\nLeft=-150\r\n",
                {-10, 100}}),
    [](const auto& param) { return std::string(param.param.name); });

// A quick hand: a fast drag, and a double-click straight after it while the
// last moves may still be on their way (a window manager carries them out in
// its own time; a slow one is the test's own). What is stored is where the
// drag took the window, and the window ends up there.
struct Hand {
  const char* name;
  WindowManager manager;
  std::chrono::milliseconds slowness;  // above 0: the test's own manager, as slow as that
};

void PrintTo(const Hand& hand, std::ostream* out) {
  *out << hand.name;
}

class QuickHandTest : public ::testing::TestWithParam<Hand> {};

TEST_P(QuickHandTest, ADoubleClickRightAfterAFastDragStoresWhereTheWindowIs) {
  DesktopOptions options;
  options.manager = GetParam().manager;
  Desktop desktop(options);
  if (GetParam().slowness > 0ms) desktop.RunSimpleWindowManager(0, GetParam().slowness);
  Companion companion(desktop.ClientEnvironment());
  companion.WriteSettings("[Ferrowind Tobbelin]\r\nTop=6000\r\nLeft=12000\r\n");  // (800, 400)
  // The moves still on their way at the double-click vary from run to run:
  // a few runs, each from where the last one stored. Short steps from the
  // nose: wherever the window lags behind, the pointer is on the head.
  constexpr platform::POINT kNose{138, 120};
  for (int round = 0; round < 3; ++round) {
    Child& run = companion.Start();
    const WindowId window = WaitForWindow(desktop, companion);
    ASSERT_NE(window, 0u);
    const platform::POINT start = desktop.Position(window);
    desktop.FollowWindow(window);
    const platform::POINT grip{start.x + kNose.x, start.y + kNose.y};
    const int sign = round % 2 == 0 ? -1 : 1;
    desktop.MovePointer(grip.x, grip.y);
    desktop.Press(1);
    std::this_thread::sleep_for(50ms);
    for (int step = 1; step <= 40; ++step) {
      desktop.MovePointer(grip.x + sign * step, grip.y + sign * step / 2);
    }
    desktop.Release(1);
    desktop.DoubleClick();
    const auto code = run.WaitExit(kEndsWithin);
    ASSERT_TRUE(code.has_value()) << "still running after a double-click, round " << round;
    EXPECT_EQ(*code, 0);
    // Where the drag took it, exactly; that is stored, and there it ends.
    const platform::POINT dragged{start.x + sign * 40, start.y + sign * 20};
    EXPECT_EQ(companion.Settings().value_or("(no file)"),
              "[Ferrowind Tobbelin]\r\nTop=" + std::to_string(dragged.y * 15) +
                  "\r\nLeft=" + std::to_string(dragged.x * 15) + "\r\n")
        << "round " << round;
    const platform::POINT last = desktop.LastPosition();
    EXPECT_EQ(last.x, dragged.x) << "round " << round;
    EXPECT_EQ(last.y, dragged.y) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, QuickHandTest,
                         ::testing::Values(Hand{"openbox", WindowManager::Openbox, 0ms},
                                           Hand{"no_window_manager", WindowManager::NoManager, 0ms},
                                           Hand{"slow_window_manager", WindowManager::NoManager,
                                                10ms}),
                         [](const auto& param) { return std::string(param.param.name); });

// True once the left pupil of a head standing at `head` has turned towards
// `pointer` (root coordinates): the ticks draw there.
bool LeftPupilTurnsTo(const Desktop& desktop, platform::POINT head, platform::POINT pointer) {
  const platform::POINT eye{head.x + kLeftEye.x, head.y + kLeftEye.y};
  const double length = std::hypot(pointer.x - eye.x, pointer.y - eye.y);
  return WaitUntil([&] {
    const Offset seen = PupilOffset(desktop, eye);
    return (seen.x * (pointer.x - eye.x) + seen.y * (pointer.y - eye.y)) / length > 3.0;
  });
}

using MovedFromOutsideTest = ShownHeadTest;

TEST_F(MovedFromOutsideTest, TheNewPlaceIsWhatTheEyesAndTheSettingsFileUse) {
  // Ticks at the old place first.
  desktop_.MovePointer(0, 0);
  EXPECT_TRUE(LeftPupilTurnsTo(desktop_, {800, 400}, {0, 0}));
  desktop_.MoveWindow(window_, 300, 200);
  ASSERT_TRUE(WaitUntil([&] {
    const platform::POINT at = desktop_.Position(window_);
    return at.x == 300 && at.y == 200;
  }));
  // The eyes take their centres from the new place: with the pointer just
  // right of the new left eye (and far left of where it was), it looks right.
  desktop_.MovePointer(300 + kLeftEye.x + 30, 200 + kLeftEye.y);
  EXPECT_TRUE(LeftPupilTurnsTo(desktop_, {300, 200}, {300 + kLeftEye.x + 30, 200 + kLeftEye.y}));
  desktop_.MovePointer(300 + kLeftEye.x, 200 + kLeftEye.y);
  desktop_.DoubleClick();
  EXPECT_EQ(run_->WaitExit(kEndsWithin), 0);
  EXPECT_EQ(companion_.Settings(), "[Ferrowind Tobbelin]\r\nTop=3000\r\nLeft=4500\r\n");
}

// Holds a process still (SIGSTOP) and lets it go on; never leaves it held.
class Freezer {
 public:
  explicit Freezer(Child& child) : child_(child) {}
  ~Freezer() { Thaw(); }
  Freezer(const Freezer&) = delete;
  Freezer& operator=(const Freezer&) = delete;

  void Freeze() {
    child_.Signal(SIGSTOP);
    frozen_ = true;
    EXPECT_TRUE(WaitUntil([&] { return State() == 'T'; })) << "not stopped";
  }
  void Thaw() {
    if (frozen_) child_.Signal(SIGCONT);
    frozen_ = false;
  }

 private:
  // The state letter of /proc/PID/stat, after the command's name.
  char State() const {
    const std::string stat = FileText("/proc/" + std::to_string(child_.pid()) + "/stat");
    const auto name = stat.rfind(')');
    return name == std::string::npos || name + 2 >= stat.size() ? '?' : stat[name + 2];
  }

  Child& child_;
  bool frozen_ = false;
};

// A press becomes a move only while the button is still down. Here the
// program is held still (SIGSTOP) while the button goes down on the head,
// the pointer goes off it and the button comes up; then it goes on, and
// handles the press long after the release. A move begun then would put the
// window where the pointer went; the window must stay, and not follow the
// pointer afterwards either.
// (A release that the server handles between the program letting go of the
// press's grab and taking the pointer for the move cannot be staged with
// XTest: the program sends both in one write, and fake input goes in only
// between two clients' turns. Tried: no such gap came in four runs.)
using ReleaseTest = ShownHeadTest;

TEST_F(ReleaseTest, AReleaseBeforeTheProgramHandlesThePressEndsTheMove) {
  const platform::POINT start = desktop_.Position(window_);
  const platform::POINT grip{start.x + kLeftEye.x, start.y + kLeftEye.y};
  const platform::POINT off{start.x - 150, start.y - 100};  // left of and above the head
  desktop_.MovePointer(grip.x, grip.y);

  Freezer freezer(*run_);
  freezer.Freeze();
  desktop_.Press(1);
  ASSERT_FALSE(desktop_.PointerFree()) << "the press missed the head";
  desktop_.MovePointer(off.x, off.y);
  desktop_.Release(1);
  // The window manager may hold the press for a moment before it lets the
  // head have it.
  ASSERT_TRUE(WaitUntil([&] { return desktop_.PointerFree(); }))
      << "the release did not end the press";
  freezer.Thaw();
  // The eyes turning to where the pointer is shows the program past the
  // press and the release; then the window manager has carried out any
  // move it asked for.
  EXPECT_TRUE(LeftPupilTurnsTo(desktop_, start, off));
  desktop_.WaitUntilQuiet();
  platform::POINT at = desktop_.Position(window_);
  EXPECT_EQ(at.x, start.x);
  EXPECT_EQ(at.y, start.y);

  // The button is up: the window stays wherever the pointer goes.
  const platform::POINT end{off.x - 200, off.y + 150};
  desktop_.Glide(off.x, off.y, end.x - off.x, end.y - off.y, 10);
  EXPECT_TRUE(LeftPupilTurnsTo(desktop_, start, end));
  desktop_.WaitUntilQuiet();
  at = desktop_.Position(window_);
  EXPECT_EQ(at.x, start.x);
  EXPECT_EQ(at.y, start.y);
}

}  // namespace
}  // namespace tobbelin::test::x11
