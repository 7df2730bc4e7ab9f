// The real executable under each window manager people run, and under none:
// it appears at once, frameless, exactly where it belongs, cut to its outline
// with nothing drawn round it; it stays above every ordinary window and never
// takes the keyboard focus; it is on every workspace; and it is dragged,
// follows the pointer with its eyes and stores its position as it does
// anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "tests/fixture/wait.h"
#include "tests/x11/desktop.h"
#include "tests/x11/picture.h"
#include "tests/x11/shown_head.h"
#include "tests/x11/window_manager.h"
#include "watcher/eye_maths.h"

namespace tobbelin::test::x11 {
namespace {

constexpr platform::Colour kRed = platform::Rgb(255, 0, 0);
constexpr platform::Colour kBlue = platform::Rgb(0, 0, 255);
constexpr platform::POINT kTopCentre{822, 0};  // 1920 x 1080: (14400 - 2077) / 15 = 821.5
constexpr platform::POINT kLeftEye{94, 68};    // solid, on the head

DesktopOptions Under(WindowManager manager) {
  DesktopOptions options;
  options.manager = manager;
  return options;
}

bool operator==(platform::POINT a, platform::POINT b) {
  return a.x == b.x && a.y == b.y;
}

std::string Text(platform::POINT p) {
  return std::to_string(p.x) + "," + std::to_string(p.y);
}

std::string Text(const platform::RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

bool Inside(platform::POINT p, const platform::RECT& r) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// What a user does not see happen: what is in flight has been handled, and
// the window manager answers without changing anything more (some finish
// their work when idle).
void Settle(Desktop& desktop) {
  desktop.WaitUntilQuiet();
}

// A point of the head, which stands at `head`, that is solid (and not under
// an eye) and lies within `area`; none if the two do not overlap.
std::optional<platform::POINT> SolidPointWithin(platform::POINT head, const platform::RECT& area) {
  const platform::Image shape = ExpectedShape();
  for (int y = 0; y < shape.height(); y += 4) {
    for (int x = 0; x < shape.width(); x += 4) {
      const platform::POINT p{head.x + x, head.y + y};
      if (shape.at(x, y) != 0 && !UnderAnEye(x, y) && Inside(p, area)) return p;
    }
  }
  return std::nullopt;
}

bool ShowsTheHeadAt(const Desktop& desktop, platform::POINT head, platform::POINT p) {
  return desktop.PixelAt(p.x, p.y) == Picture().at(p.x - head.x, p.y - head.y);
}

// Both pupils turn towards the pointer far left of the head standing at
// `head`, then far right of it.
void ExpectPupilsFollowLeftAndRight(Desktop& desktop, platform::POINT head) {
  for (const int side : {-1, 1}) {
    desktop.MovePointer(head.x + 138 + side * 500, head.y + 68);
    for (const platform::POINT centre : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
      Offset seen{};
      EXPECT_TRUE(WaitUntil(
          [&] {
            seen = PupilOffset(desktop, {head.x + centre.x, head.y + centre.y});
            return seen.x * side > 3.0 && seen.x * side < 4.5 && std::abs(seen.y) < 1.0;
          },
          2s))
          << "pointer " << (side < 0 ? "left" : "right") << ": pupil at " << seen.x << ","
          << seen.y;
    }
  }
}

// How long a new window manager may take to show, frame or restack windows
// (a generous bound: the desktops run two at a time, and again under ASan).
constexpr auto kManagerActs = 10s;

// Waits until the window stands at `want`; says where it was otherwise.
::testing::AssertionResult ComesTo(const Desktop& desktop, WindowId window, platform::POINT want) {
  platform::POINT seen{};
  if (WaitUntil([&] { return (seen = desktop.Position(window)) == want; }, kManagerActs)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "at " << Text(seen) << ", not " << Text(want);
}

// Gives the keyboard to `window` as a user does: a click on a part of it
// that `free` says is uncovered. Where no window manager is, a program
// raises and focuses it itself.
void Activate(Desktop& desktop, WindowId window, platform::POINT free) {
  if (desktop.manager() == WindowManager::NoManager) {
    desktop.Raise(window);
    desktop.SetKeyboardFocus(window);
  } else {
    desktop.MovePointer(free.x, free.y);
    desktop.Click(1);
  }
  ASSERT_TRUE(WaitUntil([&] { return desktop.KeyboardFocus() == window; }))
      << "the test's own window did not get the focus";
}

// A point of a window near its bottom-right corner, away from the head.
platform::POINT FreePointOf(const Desktop& desktop, WindowId window) {
  const platform::RECT r = desktop.Rectangle(window);
  return {r.right - 20, r.bottom - 20};
}

class DesktopTest : public ::testing::TestWithParam<WindowManager> {};

TEST_P(DesktopTest, AppearsAtOnceFramelessAtTheTopCentreCutToItsOutline) {
  Desktop desktop(Under(GetParam()));
  Companion companion(desktop.ClientEnvironment());
  const platform::Image& picture = Picture();
  const platform::Image shape = ExpectedShape();
  // What lies under the head and round it before it comes.
  constexpr int kMargin = 40;
  constexpr int kDither = 2;  // in a colour channel; a shadow is darker
  const platform::RECT area{kTopCentre.x - kMargin, kTopCentre.y - kMargin,
                            kTopCentre.x + picture.width() + kMargin,
                            kTopCentre.y + picture.height() + kMargin};
  // Once it holds still: panels draw themselves some time after they start.
  const auto shoot = [&] {
    return desktop.Screenshot(area.left, area.top, area.right - area.left, area.bottom - area.top);
  };
  platform::Image before = shoot();
  ASSERT_TRUE(WaitUntil([&] {
    std::this_thread::sleep_for(100ms);
    platform::Image now = shoot();
    const bool still = now.pixels() == before.pixels();
    before = std::move(now);
    return still;
  })) << "the desktop does not hold still";

  // How soon it appears is the benchmark's (bench/desktop_bench); here it
  // only has to come, within WaitForWindow's generous bound.
  companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);

  // Exactly there, and it stays there.
  EXPECT_TRUE(ComesTo(desktop, window, kTopCentre));
  Settle(desktop);
  EXPECT_EQ(Text(desktop.Position(window)), Text(kTopCentre));

  // No frame, no title bar, no border: the window and what holds it are one.
  const platform::RECT client{kTopCentre.x, kTopCentre.y, kTopCentre.x + picture.width(),
                              kTopCentre.y + picture.height()};
  EXPECT_EQ(Text(desktop.Rectangle(window)), Text(client));
  EXPECT_EQ(Text(desktop.OuterRectangle(window)), Text(client));

  for (const ShapeKind kind : {ShapeKind::Bounding, ShapeKind::Input}) {
    const platform::Image seen = desktop.Shape(window, kind);
    ASSERT_EQ(seen.width(), shape.width());
    ASSERT_EQ(seen.height(), shape.height());
    int wrong = 0;
    for (int y = 0; y < shape.height(); ++y) {
      for (int x = 0; x < shape.width(); ++x) wrong += seen.at(x, y) != shape.at(x, y);
    }
    EXPECT_EQ(wrong, 0) << "pixels on the wrong side of the outline, "
                        << (kind == ShapeKind::Bounding ? "drawn" : "clicks");
  }

  // The picture inside the outline; outside it, and all round the window,
  // exactly what was there before: no shadow, halo or box.
  int wrong = 0;
  int worst = 0;  // the largest difference in one colour channel
  platform::RECT spread{};
  const auto matches = [&] {
    const platform::Image now = shoot();
    wrong = 0;
    worst = 0;
    spread = {area.right, area.bottom, area.left, area.top};
    for (int y = 0; y < now.height(); ++y) {
      for (int x = 0; x < now.width(); ++x) {
        const int px = x - kMargin;
        const int py = y - kMargin;
        const bool onHead = px >= 0 && py >= 0 && px < shape.width() && py < shape.height() &&
                            shape.at(px, py) != 0;
        if (onHead && UnderAnEye(px, py)) continue;  // painted by the timer
        const platform::Colour want = onHead ? picture.at(px, py) : before.at(x, y);
        const platform::Colour seen = now.at(x, y);
        const int off = std::max({std::abs(platform::Red(seen) - platform::Red(want)),
                                  std::abs(platform::Green(seen) - platform::Green(want)),
                                  std::abs(platform::Blue(seen) - platform::Blue(want))});
        // mutter dithers its background gradient anew wherever it paints.
        if (off <= kDither) continue;
        ++wrong;
        worst = std::max(worst, off);
        spread = {std::min(spread.left, area.left + x), std::min(spread.top, area.top + y),
                  std::max(spread.right, area.left + x + 1),
                  std::max(spread.bottom, area.top + y + 1)};
      }
    }
    return wrong == 0;
  };
  EXPECT_TRUE(WaitUntil(matches)) << wrong << " pixels differ, within " << Text(spread)
                                  << ", by up to " << worst << " in a colour channel";
}

TEST_P(DesktopTest, StaysAboveEveryWindowAndNeverTakesTheKeyboardFocus) {
  Desktop desktop(Under(GetParam()));
  Companion companion(desktop.ClientEnvironment());
  // The window the user types in, where the head comes.
  const WindowId work = desktop.OpenWindow(872, 50, 500, 400, kRed, false);
  ASSERT_NO_FATAL_FAILURE(Activate(desktop, work, FreePointOf(desktop, work)));

  companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(ComesTo(desktop, window, kTopCentre));
  Settle(desktop);
  EXPECT_EQ(desktop.KeyboardFocus(), work) << "the focus moved when the head appeared";

  const auto over = SolidPointWithin(kTopCentre, desktop.Rectangle(work));
  ASSERT_TRUE(over.has_value()) << "the window lies at " << Text(desktop.Rectangle(work));
  EXPECT_TRUE(WaitUntil([&] { return ShowsTheHeadAt(desktop, kTopCentre, *over); }))
      << "the window active before it came covers the head";

  // A press on it, and the pointer resting on it.
  desktop.MovePointer(over->x, over->y);
  desktop.Click(1);
  Settle(desktop);
  EXPECT_EQ(desktop.KeyboardFocus(), work) << "a click on the head took the focus";
  desktop.MovePointer(0, 1079);
  desktop.MovePointer(over->x, over->y);
  Settle(desktop);
  EXPECT_EQ(desktop.KeyboardFocus(), work) << "the pointer on the head took the focus";
  EXPECT_EQ(Text(desktop.Position(window)), Text(kTopCentre)) << "a click is no drag";

  // A window that comes later, over the head (where the window manager
  // lets it be placed there), then the first one activated again.
  const WindowId later = desktop.OpenWindow(852, 30, 400, 300, kBlue, false);
  if (!SolidPointWithin(kTopCentre, desktop.Rectangle(later))) {
    desktop.MoveWindow(later, 852, 30);
    WaitUntil([&] { return SolidPointWithin(kTopCentre, desktop.Rectangle(later)).has_value(); });
  }
  const auto overLater = SolidPointWithin(kTopCentre, desktop.Rectangle(later));
  ASSERT_TRUE(overLater.has_value()) << "the window lies at " << Text(desktop.Rectangle(later));
  EXPECT_TRUE(WaitUntil([&] { return ShowsTheHeadAt(desktop, kTopCentre, *overLater); }))
      << "a newer window covers the head";

  ASSERT_NO_FATAL_FAILURE(Activate(desktop, work, FreePointOf(desktop, work)));
  const auto overWork = SolidPointWithin(kTopCentre, desktop.Rectangle(work));
  ASSERT_TRUE(overWork.has_value());
  EXPECT_TRUE(WaitUntil([&] { return ShowsTheHeadAt(desktop, kTopCentre, *overWork); }))
      << "a window activated later covers the head";
  Settle(desktop);
  EXPECT_TRUE(ShowsTheHeadAt(desktop, kTopCentre, *overWork)) << "covered after a while";
}

TEST_P(DesktopTest, ComesBackWhereItWasLeftFollowsThePointerAndIsDraggedAndSaved) {
  Desktop desktop(Under(GetParam()));
  Companion companion(desktop.ClientEnvironment());
  companion.WriteSettings("[Ferrowind Tobbelin]\r\nTop=3000\r\nLeft=4500\r\n");  // (300, 200)
  Child& first = companion.Start();
  WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  const platform::POINT saved{300, 200};
  ASSERT_TRUE(ComesTo(desktop, window, saved));
  Settle(desktop);
  EXPECT_EQ(Text(desktop.Position(window)), Text(saved));

  ExpectPupilsFollowLeftAndRight(desktop, saved);

  desktop.Drag(saved.x + kLeftEye.x, saved.y + kLeftEye.y, 100, 60);
  const platform::POINT moved{400, 260};
  ASSERT_TRUE(ComesTo(desktop, window, moved));
  desktop.MovePointer(moved.x + kLeftEye.x, moved.y + kLeftEye.y);
  desktop.DoubleClick();
  EXPECT_EQ(first.WaitExit(kEndsWithin), 0) << "not ended by the double-click with code 0";
  const std::string stored = "[Ferrowind Tobbelin]\r\nTop=3900\r\nLeft=6000\r\n";
  EXPECT_EQ(companion.Settings().value_or("(no file)"), stored);

  // Start after start, it comes back exactly there.
  for (int run = 0; run < 2; ++run) {
    Child& next = companion.Start();
    window = WaitForWindow(desktop, companion);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(ComesTo(desktop, window, moved)) << "start " << run + 2;
    Settle(desktop);
    EXPECT_EQ(Text(desktop.Position(window)), Text(moved)) << "start " << run + 2;
    desktop.MovePointer(moved.x + kLeftEye.x, moved.y + kLeftEye.y);
    desktop.DoubleClick();
    EXPECT_EQ(next.WaitExit(kEndsWithin), 0);
    EXPECT_EQ(companion.Settings().value_or("(no file)"), stored) << "start " << run + 2;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest, ::testing::ValuesIn(AllWindowManagers()),
                         [](const auto& param) { return NameOf(param.param); });

// Workspaces are a window manager's: with none there is nothing to switch.
class WorkspaceTest : public ::testing::TestWithParam<WindowManager> {};

TEST_P(WorkspaceTest, IsOnEveryWorkspace) {
  Desktop desktop(Under(GetParam()));
  Companion companion(desktop.ClientEnvironment());
  const platform::Image empty = desktop.Screenshot(0, 0, 1920, 1080);
  // An ordinary window, which stays on the first workspace; shown in full
  // (some fade new windows in, and a switch meanwhile leaves it half shown).
  const WindowId work = desktop.OpenWindow(872, 50, 500, 400, kRed, false);
  ASSERT_TRUE(WaitUntil([&] {
    const platform::POINT free = FreePointOf(desktop, work);
    return desktop.PixelAt(free.x, free.y) == kRed;
  }));
  companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(ComesTo(desktop, window, kTopCentre));
  const auto nose = SolidPointWithin(kTopCentre, {0, 0, 1920, 1080});
  ASSERT_TRUE(nose.has_value());

  for (const int workspace : {1, 0}) {
    ASSERT_TRUE(desktop.SwitchToWorkspace(workspace)) << "no switch to workspace " << workspace;
    // Once the switch has shown (some slide the workspaces): the ordinary
    // window is there on the first only.
    const platform::POINT free = FreePointOf(desktop, work);
    const platform::Colour want = workspace == 0 ? kRed : empty.at(free.x, free.y);
    platform::Colour seen = 0;
    EXPECT_TRUE(
        WaitUntil([&] { return (seen = desktop.PixelAt(free.x, free.y)) == want; }, kManagerActs))
        << "workspace " << workspace << " does not show as such at " << Text(free) << ": "
        << std::hex << seen << " for " << want << std::dec << ", under "
        << desktop.TopWindowAt(free.x, free.y);
    EXPECT_TRUE(ShowsTheHeadAt(desktop, kTopCentre, *nose))
        << "the head is not on workspace " << workspace;
    EXPECT_TRUE(desktop.Viewable(window));
  }
}

std::vector<WindowManager> WithWorkspaces() {
  std::vector<WindowManager> managers;
  for (const WindowManager m : AllWindowManagers()) {
    if (m != WindowManager::NoManager) managers.push_back(m);
  }
  return managers;
}

INSTANTIATE_TEST_SUITE_P(Desktops, WorkspaceTest, ::testing::ValuesIn(WithWorkspaces()),
                         [](const auto& param) { return NameOf(param.param); });

// A desktop's window manager changes while the head runs: another replaces
// it (its --replace, through the manager's selection), it crashes and comes
// back at once, or it crashes and for a while there is none. The head stays
// as it was, where it was, and still works.
enum class Change { Replaced, Restarted, AWhileWithout };

struct ManagerChange {
  WindowManager from;
  WindowManager to;
  Change how;
};

void PrintTo(const ManagerChange& change, std::ostream* out) {
  *out << NameOf(change.from) << " to " << NameOf(change.to);
}

std::string NameOf(const ManagerChange& change) {
  const char* how = change.how == Change::Replaced    ? "_replaced_by_"
                    : change.how == Change::Restarted ? "_crashed_then_"
                                                      : "_crashed_none_then_";
  return NameOf(change.from) + how + NameOf(change.to);
}

// The head, which should stand at `at`: shown, above a window opened over
// it, frameless, cut to its outline, off the taskbar and on every
// workspace.
// metacity and marco that replace KWin switch no workspace on request,
// whichever window asks: there the head's own state must say it is on
// every workspace. So too under marco that replaced another: at times its
// compositor leaves the head out of the picture after a switch back to a
// workspace with a window under the head, though the head is mapped, on
// top in the server's stacking and in marco's own, sticky, and its window
// holds the whole picture (read from the window itself); an expose or a
// raise asked for does not bring it back.
void ExpectAsItWas(Desktop& desktop, WindowId window, platform::POINT at, const std::string& when,
                   bool switchesWorkspaces = true) {
  SCOPED_TRACE(when);
  EXPECT_TRUE(WaitUntil([&] { return desktop.Viewable(window); }, kManagerActs))
      << "not on the screen";
  EXPECT_TRUE(ComesTo(desktop, window, at));
  const platform::Image shape = ExpectedShape();
  const platform::RECT client{at.x, at.y, at.x + shape.width(), at.y + shape.height()};
  EXPECT_EQ(Text(desktop.Rectangle(window)), Text(client));
  EXPECT_EQ(Text(desktop.OuterRectangle(window)), Text(client)) << "a frame round it";
  EXPECT_EQ(desktop.Shape(window, ShapeKind::Bounding).pixels(), shape.pixels())
      << "not cut to its outline";
  const auto nose = SolidPointWithin(at, client);
  ASSERT_TRUE(nose.has_value());
  EXPECT_TRUE(WaitUntil([&] { return ShowsTheHeadAt(desktop, at, *nose); }, kManagerActs))
      << "not shown";
  if (desktop.manager() == WindowManager::NoManager) return;
  const auto clients = desktop.WindowsOfClass("tobbelin");
  EXPECT_EQ(clients.size(), 1u) << "the window manager does not manage it";
  EXPECT_TRUE(desktop.HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"))
      << "on the taskbar";
  // As the window's own state said before the change: every manager here
  // reads it when it takes the window over (awesome keeps "on every
  // workspace" as the sticky state alone).
  EXPECT_TRUE(desktop.HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE")) << "not kept above";
  const auto desktopOf = desktop.Longs(window, "_NET_WM_DESKTOP");
  EXPECT_TRUE(desktop.HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_STICKY") ||
              (desktopOf.size() == 1 && (desktopOf[0] & 0xFFFFFFFFL) == 0xFFFFFFFFL))
      << "not on every workspace";
  // A window that comes later, over the head, on another workspace and back.
  const WindowId later = desktop.OpenWindow(at.x - 20, at.y - 20, 400, 300, kBlue, false);
  desktop.MoveWindow(later, at.x - 20, at.y - 20);
  EXPECT_TRUE(WaitUntil([&] { return ShowsTheHeadAt(desktop, at, *nose); }, kManagerActs))
      << "a newer window covers the head; on top there in the server's stacking: "
      << desktop.TopWindowAt(nose->x, nose->y) << " (the head " << std::hex << window
      << ", the newer window " << later << std::dec << ")";
  if (switchesWorkspaces) {
    for (const int workspace : {1, 0}) {
      EXPECT_TRUE(desktop.SwitchToWorkspace(workspace)) << "no switch to workspace " << workspace;
      EXPECT_TRUE(WaitUntil([&] { return ShowsTheHeadAt(desktop, at, *nose); }, kManagerActs))
          << "not on workspace " << workspace;
    }
  } else {
    EXPECT_TRUE(desktop.HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_STICKY") &&
                desktopOf.size() == 1 && (desktopOf[0] & 0xFFFFFFFFL) == 0xFFFFFFFFL)
        << "not on every workspace";
  }
  desktop.Close(later);
}

class ManagerChangeTest : public ::testing::TestWithParam<ManagerChange> {};

TEST_P(ManagerChangeTest, TheHeadStaysAsItWasAndStillWorks) {
  const ManagerChange change = GetParam();
  Desktop desktop(Under(change.from));
  Companion companion(desktop.ClientEnvironment());
  companion.WriteSettings("[Ferrowind Tobbelin]\r\nTop=3000\r\nLeft=4500\r\n");  // (300, 200)
  Child& run = companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  const platform::POINT place{300, 200};
  ASSERT_TRUE(ComesTo(desktop, window, place));
  Settle(desktop);

  if (change.how == Change::Replaced) {
    desktop.ReplaceWindowManager(change.to);
  } else {
    desktop.KillWindowManager();
    if (change.how == Change::AWhileWithout) {
      ExpectAsItWas(desktop, window, place, "with no window manager");
      // Kept above by itself meanwhile.
      const WindowId over = desktop.OpenWindow(place.x, place.y, 200, 200, kRed, false);
      const auto nose = SolidPointWithin(place, {place.x, place.y, place.x + 200, place.y + 200});
      ASSERT_TRUE(nose.has_value());
      EXPECT_TRUE(WaitUntil([&] { return ShowsTheHeadAt(desktop, place, *nose); }))
          << "covered while there is no window manager";
      desktop.Close(over);
    }
    desktop.StartWindowManager(change.to);
  }
  Settle(desktop);
  const bool switchesWorkspaces =
      change.to != WindowManager::Marco &&
      !(change.from == WindowManager::KWin && change.to == WindowManager::Metacity);
  ExpectAsItWas(desktop, window, place, "under " + NameOf(change.to), switchesWorkspaces);

  desktop.Drag(place.x + kLeftEye.x, place.y + kLeftEye.y, 100, 60);
  const platform::POINT moved{400, 260};
  ASSERT_TRUE(ComesTo(desktop, window, moved)) << "not dragged";
  desktop.MovePointer(moved.x + kLeftEye.x, moved.y + kLeftEye.y);
  const unsigned long apart = desktop.DoubleClick();
  EXPECT_EQ(run.WaitExit(kEndsWithin), 0)
      << "not ended by the double-click, its presses " << apart
      << " ms apart by the server's clock; the head at " << Text(desktop.Position(window))
      << ", on top at the pointer "
      << desktop.TopWindowAt(moved.x + kLeftEye.x, moved.y + kLeftEye.y) << " (the head "
      << std::hex << window << std::dec << "); output: " << companion.Output();
  EXPECT_EQ(companion.Settings().value_or("(no file)"),
            "[Ferrowind Tobbelin]\r\nTop=3900\r\nLeft=6000\r\n");
  EXPECT_EQ(companion.Output(), "") << "said something";
}

// mutter takes each press on a window that never takes the focus first, to
// focus it, and hands it on when it gets to it. A busy mutter hands the
// first press of a double-click on late: the double-click still ends the
// program, which pairs the presses by the server's clock.
TEST(BusyManagerTest, ADoubleClickHandedOnLateStillEndsIt) {
  Desktop desktop(Under(WindowManager::Mutter));
  Companion companion(desktop.ClientEnvironment());
  Child& run = companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(ComesTo(desktop, window, kTopCentre));
  Settle(desktop);
  desktop.MovePointer(kTopCentre.x + kLeftEye.x, kTopCentre.y + kLeftEye.y);
  desktop.HoldWindowManager(true);
  // Let go 150 ms on: after the second press and before its release, were
  // the presses made without waiting for the program to have each.
  std::jthread busy([&] {
    std::this_thread::sleep_for(150ms);
    desktop.HoldWindowManager(false);
  });
  desktop.DoubleClick();
  busy.join();
  EXPECT_EQ(run.WaitExit(kEndsWithin), 0) << "not ended by the double-click";
  EXPECT_EQ(companion.Settings().value_or("(no file)"),
            "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n");
}

// Every manager that can replace another replaces every one of them, itself
// included. Those that cannot come after a crash, and are replaced after
// one: fluxbox has no --replace, and awesome does not hold the manager's
// selection on a fresh server (its owner stays None), so nobody can replace
// it and its --replace finds nothing to take over.
std::vector<ManagerChange> Changes() {
  using W = WindowManager;
  const std::vector<W> replacing = {W::Openbox, W::Xfwm4,    W::IceWM,
                                    W::I3,      W::Metacity, W::Marco,
                                    W::Mutter,  W::KWin,     W::Xfwm4Compositing};
  std::vector<ManagerChange> changes;
  for (const W from : replacing) {
    for (const W to : replacing) changes.push_back({from, to, Change::Replaced});
  }
  changes.push_back({W::OpenboxPicom, W::Xfwm4, Change::Replaced});
  changes.push_back({W::Openbox, W::Openbox, Change::Restarted});
  changes.push_back({W::Xfwm4, W::Openbox, Change::Restarted});
  changes.push_back({W::KWin, W::Fluxbox, Change::Restarted});
  changes.push_back({W::I3, W::Awesome, Change::Restarted});
  changes.push_back({W::Awesome, W::Awesome, Change::Restarted});
  changes.push_back({W::Awesome, W::Metacity, Change::AWhileWithout});
  changes.push_back({W::Fluxbox, W::Mutter, Change::AWhileWithout});
  changes.push_back({W::Openbox, W::Xfwm4, Change::AWhileWithout});
  return changes;
}

INSTANTIATE_TEST_SUITE_P(Desktops, ManagerChangeTest, ::testing::ValuesIn(Changes()),
                         [](const auto& param) { return NameOf(param.param); });

// A compositor switched off and on while the head runs (picom ended and
// started again, xfwm4's compositing turned off and on, KWin's suspended and
// resumed): each time, nothing is drawn round it, its see-through parts show
// what lies behind, also a window that comes later, and the eyes follow the
// pointer.
class CompositingTest : public ::testing::TestWithParam<WindowManager> {};

// A see-through point of the head, which stands at `head`, inside `area`
// and away from the outline (a compositor may blend an edge).
std::optional<platform::POINT> SeeThroughPointWithin(platform::POINT head,
                                                     const platform::RECT& area) {
  const platform::Image shape = ExpectedShape();
  for (int y = 2; y < shape.height() - 2; y += 3) {
    for (int x = 2; x < shape.width() - 2; x += 3) {
      const platform::POINT p{head.x + x, head.y + y};
      bool clear = Inside(p, area);
      for (int dy = -2; dy <= 2 && clear; ++dy) {
        for (int dx = -2; dx <= 2 && clear; ++dx) clear = shape.at(x + dx, y + dy) == 0;
      }
      if (clear) return p;
    }
  }
  return std::nullopt;
}

TEST_P(CompositingTest, SwitchedOffAndOnTheHeadShowsAsBefore) {
  Desktop desktop(Under(GetParam()));
  const platform::POINT place{300, 200};
  const platform::Image& picture = Picture();
  const platform::Image shape = ExpectedShape();
  constexpr int kMargin = 40;
  constexpr int kDither = 2;
  const platform::RECT area{place.x - kMargin, place.y - kMargin,
                            place.x + picture.width() + kMargin,
                            place.y + picture.height() + kMargin};
  const auto shoot = [&] {
    return desktop.Screenshot(area.left, area.top, area.right - area.left, area.bottom - area.top);
  };
  // What the bare desktop shows far from the head: a compositor may paint
  // it otherwise than the server does (KWin black).
  const auto bare = [&] { return desktop.PixelAt(1900, 1060); };

  Companion companion(desktop.ClientEnvironment());
  companion.WriteSettings("[Ferrowind Tobbelin]\r\nTop=3000\r\nLeft=4500\r\n");
  companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(ComesTo(desktop, window, place));

  int wrong = 0;
  std::string example;  // the first pixel that differs
  const auto asBefore = [&] {
    const platform::Colour desktopColour = bare();
    const platform::Image now = shoot();
    wrong = 0;
    example.clear();
    for (int y = 0; y < now.height(); ++y) {
      for (int x = 0; x < now.width(); ++x) {
        const int px = x - kMargin;
        const int py = y - kMargin;
        const bool onHead = px >= 0 && py >= 0 && px < shape.width() && py < shape.height() &&
                            shape.at(px, py) != 0;
        if (onHead && UnderAnEye(px, py)) continue;
        const platform::Colour want = onHead ? picture.at(px, py) : desktopColour;
        const platform::Colour seen = now.at(x, y);
        const int off = std::max({std::abs(platform::Red(seen) - platform::Red(want)),
                                  std::abs(platform::Green(seen) - platform::Green(want)),
                                  std::abs(platform::Blue(seen) - platform::Blue(want))});
        if (off <= kDither) continue;
        if (wrong++ == 0) {
          example = "at " + Text(platform::POINT{area.left + x, area.top + y}) + " " +
                    std::to_string(seen) + " for " + std::to_string(want);
        }
      }
    }
    return wrong == 0;
  };
  ASSERT_TRUE(WaitUntil(asBefore)) << wrong << " pixels differ at the start";

  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "compositing on again" : "compositing off");
    desktop.SetCompositing(on);
    EXPECT_TRUE(WaitUntil(asBefore))
        << wrong << " pixels differ from the head on the desktop, first " << example;

    // A window that comes later, behind the head's see-through parts.
    const WindowId later = desktop.OpenWindow(place.x + 150, place.y - 10, 200, 120, kBlue, false);
    desktop.MoveWindow(later, place.x + 150, place.y - 10);
    const auto through = SeeThroughPointWithin(place, desktop.Rectangle(later));
    ASSERT_TRUE(through.has_value()) << "the window lies at " << Text(desktop.Rectangle(later));
    EXPECT_TRUE(WaitUntil([&] { return desktop.PixelAt(through->x, through->y) == kBlue; }))
        << "the see-through parts do not show a window that came later, at " << Text(*through);
    const auto nose = SolidPointWithin(place, desktop.Rectangle(later));
    ASSERT_TRUE(nose.has_value());
    EXPECT_TRUE(WaitUntil([&] { return ShowsTheHeadAt(desktop, place, *nose); }))
        << "the later window covers the head";
    desktop.Close(later);

    ExpectPupilsFollowLeftAndRight(desktop, place);
  }
  EXPECT_EQ(companion.Output(), "") << "said something";
}

INSTANTIATE_TEST_SUITE_P(Desktops, CompositingTest,
                         ::testing::Values(WindowManager::OpenboxPicom,
                                           WindowManager::OpenboxPicomShadows,
                                           WindowManager::Xfwm4Compositing, WindowManager::KWin),
                         [](const auto& param) { return NameOf(param.param); });

}  // namespace
}  // namespace tobbelin::test::x11
