// The Windows executable under Wine, on a private X display: where the window
// appears, its shape, staying on top, the focus, the eyes, moving it, the
// settings file, the single running copy, and the end when its window is
// closed from outside.
#include <gtest/gtest.h>
#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "platform/drawing/image.h"
#include "platform/forms/forms.h"
#include "platform/text/convert.h"
#include "tests/fixture/ci.h"
#include "tests/support/folders.h"
#include "tests/wine/desktop.h"
#include "tests/wine/wine_session.h"

namespace tobbelin::test::wine {
namespace {

using std::chrono::milliseconds;

// Wine names the X window after the executable; the Windows class is the
// program's own.
const char* const kWmClass = "tobbelin.exe";
const char* const kWindowClass = "tobbelin";
constexpr int kTwipsPerPixel = 15;
// Eye centres in the picture, and the colours the program paints them in.
constexpr int kEyeY = 68;
constexpr int kEyeX[] = {94, 180};
constexpr std::uint32_t kEyeballRgb = 0xFFC080;
constexpr std::uint32_t kPupilRgb = 0x000000;
constexpr std::uint32_t kOtherWindowRgb = 0x0000FF;

// Wine started on the desktop; when it does not start, the message also says
// how the desktop's X server stands.
WineSession StartWine(Desktop& desktop, const std::string& exe) {
  try {
    return WineSession(exe, desktop.name());
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(e.what()) + "; " + desktop.ServerState());
  }
}

struct Run {
  Desktop desktop;
  WineSession wine;
  std::string probe;
  Run(int monitors, const std::string& exe, std::string probeExe)
      : desktop(monitors), wine(StartWine(desktop, exe)), probe(std::move(probeExe)) {}
};
Run* run = nullptr;
// The run's desktop: one monitor, or two (--monitors=2, for MonitorsTest).
int monitors = 1;

// What the run needs and does not find; empty when everything is there.
std::string Missing(const char* exe, const char* probe) {
  if (exe == nullptr || !std::filesystem::exists(exe)) {
    return std::string("no Windows executable at ") + (exe ? exe : "(TOBBELIN_EXE unset)") +
           ": build it with `cmake --preset windows && cmake --build --preset windows`";
  }
  if (probe == nullptr || !std::filesystem::exists(probe)) {
    return "no probe.exe: is x86_64-w64-mingw32-g++ installed?";
  }
  if (!OnPath("wine") || !OnPath("Xvfb") || !OnPath("openbox")) {
    return "wine, Xvfb or openbox is missing: run scripts/setup-debian.sh";
  }
  if (monitors == 2 && !OutputsServer::Available()) {
    return "two monitors need Xorg's dummy driver, run as root: run scripts/setup-debian.sh";
  }
  return {};
}

class WineEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    const char* exe = std::getenv("TOBBELIN_EXE");      // NOLINT(concurrency-mt-unsafe)
    const char* probe = std::getenv("TOBBELIN_PROBE");  // NOLINT(concurrency-mt-unsafe)
    // On CI what is missing fails the run; elsewhere the tests are skipped.
    if (const std::string missing = Missing(exe, probe); !missing.empty()) {
      if (OnCi()) FAIL() << missing;
      GTEST_SKIP() << missing;
    }
    try {
      // Missing() said both are there.
      // NOLINTNEXTLINE(cppcoreguidelines-owning-memory,clang-analyzer-cplusplus.StringChecker)
      run = new Run(monitors, exe, probe);  // lives for the run
    } catch (const std::exception& e) {
      FAIL() << "the desktop or Wine did not start: " << e.what();
    }
  }
  void TearDown() override {
    delete run;  // NOLINT(cppcoreguidelines-owning-memory)
    run = nullptr;
  }
};

std::string SettingsText(int top, int left) {
  return "[Ferrowind Tobbelin]\r\nTop=" + std::to_string(top) + "\r\nLeft=" + std::to_string(left) +
         "\r\n";
}

std::uint32_t ToRgb(platform::Colour c) {
  return (static_cast<std::uint32_t>(platform::Red(c)) << 16) |
         (static_cast<std::uint32_t>(platform::Green(c)) << 8) | platform::Blue(c);
}

// Which way an eye looks along the row through its centre: -1 left, +1 right,
// 0 anything else. `scale`: device pixels to a pixel of 1/96 inch.
int Gaze(const Pixels& head, int eyeX, int scale) {
  const int y = scale * kEyeY + scale / 2;
  const int x = scale * eyeX + scale / 2;
  const std::uint32_t left = head.at(x - 6 * scale, y);
  const std::uint32_t right = head.at(x + 6 * scale, y);
  if (left == kPupilRgb && right == kEyeballRgb) return -1;
  if (left == kEyeballRgb && right == kPupilRgb) return 1;
  return 0;
}

class WineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(run, nullptr);
    picture_ = *platform::DecodeBmp(assets::PictureBmp());
    picture2x_ = *platform::DecodeBmp(assets::Picture2xBmp());
    key_ = picture_.at(0, 0);
  }

  void TearDown() override {
    // The screen as it stood when the test failed, the program still running.
    if (HasFailure()) {
      std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
      std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's name
      const auto shot = run->wine.root().parent_path() / ("tobbelin-wine-" + name + ".png");
      run->desktop.SaveScreen(shot.string());
      std::cerr << "screen at the failure: " << shot.string() << "\n";
    }
    desktop().ReleaseAll();  // a failed drag stops with the button down
    programs_.clear();
    // Wine takes the window of a stopped program down in its own time; the
    // next test must not find it still on the screen and take it for its own.
    EXPECT_TRUE(
        WaitUntil([&] { return desktop().VisibleWindows(kWmClass).empty(); }, milliseconds(10000)))
        << "a window of an ended program stayed on the screen";
    for (const ::Window window : others_) desktop().ClosePlainWindow(window);
  }

  Desktop& desktop() { return run->desktop; }

  // Runs until the test has ended, unless it ends before.
  Child& Start(const std::filesystem::path& folder) {
    programs_.push_back(run->wine.Launch(folder));
    return *programs_.back();
  }

  // An ordinary window with the focus, closed when the test ends.
  ::Window OpenOtherWindow(Rect where) {
    others_.push_back(desktop().OpenPlainWindow(where, kOtherWindowRgb));
    return others_.back();
  }

  // The program's one window once it shows its picture (`scale` times the
  // size of the 96-dpi one), or nothing.
  std::optional<::Window> WaitForHead(int scale = 1) {
    const platform::Image& picture = Picture(scale);
    std::optional<::Window> head;
    WaitUntil(
        [&] {
          const auto windows = desktop().VisibleWindows(kWmClass);
          if (windows.size() != 1) return false;
          // The nose: part of the shape, never painted over.
          const Rect at = desktop().Geometry(windows[0]);
          const int x = scale * kNose.x;
          const int y = scale * kNose.y;
          const auto nose = desktop().Grab({at.x + x, at.y + y, 1, 1});
          if (nose.rgb.empty() || nose.rgb[0] != ToRgb(picture.at(x, y))) return false;
          head = windows[0];
          return true;
        },
        milliseconds(20000));
    return head;
  }

  // The picture the program shows at `scale`: the shipped 1x or 2x one.
  const platform::Image& Picture(int scale) const { return scale == 2 ? picture2x_ : picture_; }

  // Pixels of the window's rectangle that do not show what they should: the
  // picture for `scale` inside the outline (the eyes aside), `under` outside.
  std::vector<std::string> ShapeMismatches(const Rect& at, std::uint32_t under, int scale = 1) {
    const platform::Image& picture = Picture(scale);
    const Pixels shown = desktop().Grab(at);
    std::vector<std::string> wrong;
    if (at.width != picture.width() || at.height != picture.height()) {
      wrong.push_back("the window is " + std::to_string(at.width) + " x " +
                      std::to_string(at.height));
      return wrong;
    }
    const int reach = 10 * scale;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const bool nearEye =
            std::abs(y - scale * kEyeY) <= reach &&
            (std::abs(x - scale * kEyeX[0]) <= reach || std::abs(x - scale * kEyeX[1]) <= reach);
        const platform::Colour source = picture.at(x, y);
        if (source != key_ && nearEye) continue;
        const std::uint32_t expected = source == key_ ? under : ToRgb(source);
        if (shown.at(x, y) != expected && wrong.size() < 5) {
          std::ostringstream text;
          text << "(" << x << ", " << y << ") shows " << std::hex << shown.at(x, y) << " not "
               << expected;
          wrong.push_back(text.str());
        }
      }
    }
    return wrong;
  }

  bool EyesLook(const Rect& at, int direction, int scale = 1) {
    return WaitUntil(
        [&] {
          const Pixels head = desktop().Grab(at);
          return Gaze(head, kEyeX[0], scale) == direction &&
                 Gaze(head, kEyeX[1], scale) == direction;
        },
        milliseconds(3000));
  }

  // True when the focus stays with `window` for half a second: a window
  // that takes the focus does so within a few milliseconds.
  bool FocusStaysWith(::Window window) {
    return !WaitUntil([&] { return desktop().Focus() != window; }, milliseconds(500));
  }

  // What Windows says about the program's window: "topmost" -> 1, ...
  std::map<std::string, int> WindowFacts() {
    const auto output = run->wine.root() / "facts.txt";
    std::filesystem::remove(output);
    EXPECT_EQ(run->wine.RunTool({run->probe, "facts", kWindowClass}, output), 0);
    std::map<std::string, int> facts;
    std::istringstream text(FileText(output));
    std::string fact;
    while (text >> fact) {
      const auto eq = fact.find('=');
      if (eq != std::string::npos) facts[fact.substr(0, eq)] = std::stoi(fact.substr(eq + 1));
    }
    return facts;
  }

  // Double-clicks the nose and waits for the program to end.
  std::optional<int> DoubleClickToEnd(const Rect& at, Child& program, int scale = 1) {
    desktop().MovePointer(at.x + scale * kNose.x, at.y + scale * kNose.y);
    desktop().DoubleClick(1);
    return program.WaitExit(milliseconds(10000));
  }

  struct Point {
    int x;
    int y;
  };
  static constexpr Point kNose{138, 125};
  // Right of both eyes, on the fur: a press here makes both look right.
  static constexpr Point kRightCheek{230, kEyeY};

  platform::Image picture_;
  platform::Image picture2x_;
  platform::Colour key_ = 0;
  std::vector<std::unique_ptr<Child>> programs_;
  std::vector<::Window> others_;
};

TEST_F(WineTest, FirstStartTopCentredShapedAboveOthersWithoutTakingFocus) {
  // An ordinary window with the focus, where the head will appear.
  const ::Window other = OpenOtherWindow({700, 0, 520, 300});
  const auto folder = run->wine.NewFolder("first");
  Child& program = Start(folder);
  const auto head = WaitForHead();
  ASSERT_TRUE(head) << "no window of class " << kWmClass;
  const Rect at = desktop().Geometry(*head);

  EXPECT_EQ(at.y, 0);
  EXPECT_LE(std::abs(2 * at.x + at.width - Desktop::kWidth), 2) << "left edge " << at.x;
  EXPECT_EQ(at.width, picture_.width());
  EXPECT_EQ(at.height, picture_.height());

  // Raised after the head appeared, the other window still shows only
  // through the cut-away parts.
  desktop().Raise(other);
  std::vector<std::string> wrong;
  WaitUntil([&] { return (wrong = ShapeMismatches(at, kOtherWindowRgb)).empty(); },
            milliseconds(2000));
  EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);

  // Neither appearing nor a press on it takes the focus.
  EXPECT_TRUE(FocusStaysWith(other)) << "taken by appearing";
  // Wine gives a popup to the window manager when it is shown activated, and
  // leaves it override-redirect when it is shown without activation.
  EXPECT_TRUE(desktop().Unmanaged(*head)) << "shown activated";
  const std::map<std::string, int> expected{{"topmost", 1}, {"toolwindow", 1},  // no taskbar button
                                            {"popup", 1},   {"caption", 0},    {"frame", 0},
                                            {"dblclks", 1}, {"foreground", 0}};
  EXPECT_EQ(WindowFacts(), expected);
  desktop().MovePointer(at.x + kNose.x, at.y + kNose.y);
  desktop().Click(3);
  EXPECT_TRUE(program.Running());
  EXPECT_TRUE(FocusStaysWith(other)) << "taken by a press";
  EXPECT_EQ(WindowFacts()["foreground"], 0) << "activated by a press";

  // The eyes follow the pointer.
  desktop().MovePointer(10, at.y + kEyeY);
  EXPECT_TRUE(EyesLook(at, -1)) << "pointer left of the head";
  desktop().MovePointer(Desktop::kWidth - 10, at.y + kEyeY);
  EXPECT_TRUE(EyesLook(at, 1)) << "pointer right of the head";

  EXPECT_FALSE(std::filesystem::exists(folder / "tobbelin.ini"));
}

// The second press of a double-click comes as a client double-click, or, when
// the first press has started a move, as a double-click on a caption. Wine
// sends only the first kind; the probe sends the second.
enum class SecondPress { OnTheWindow, OnACaption };

class DoubleClickTest : public WineTest, public testing::WithParamInterface<SecondPress> {};

TEST_P(DoubleClickTest, StoresThePositionAndEnds) {
  const auto folder = run->wine.NewFolder(GetParam() == SecondPress::OnTheWindow ? "dbl" : "nc");
  Child& program = Start(folder);
  const auto head = WaitForHead();
  ASSERT_TRUE(head);
  const Rect at = desktop().Geometry(*head);

  if (GetParam() == SecondPress::OnTheWindow) {
    EXPECT_EQ(DoubleClickToEnd(at, program), 0);
  } else {
    EXPECT_EQ(run->wine.RunTool({run->probe, "ncdblclk", kWindowClass}, folder / "probe.log"), 0);
    EXPECT_EQ(program.WaitExit(milliseconds(10000)), 0);
  }
  EXPECT_TRUE(desktop().VisibleWindows(kWmClass).empty());
  EXPECT_EQ(FileText(folder / "tobbelin.ini"),
            SettingsText(at.y * kTwipsPerPixel, at.x * kTwipsPerPixel));
}

INSTANTIATE_TEST_SUITE_P(Both, DoubleClickTest,
                         testing::Values(SecondPress::OnTheWindow, SecondPress::OnACaption),
                         [](const testing::TestParamInfo<SecondPress>& param) {
                           return param.param == SecondPress::OnTheWindow ? "OnTheWindow"
                                                                          : "OnACaption";
                         });

TEST_F(WineTest, DraggedHeadComesBackWhereItWasLeft) {
  ASSERT_NE(picture_.at(kRightCheek.x, kRightCheek.y), key_) << "the grab point is off the head";
  const auto folder = run->wine.NewFolder("drag");
  Child* program = &Start(folder);
  const auto head = WaitForHead();
  ASSERT_TRUE(head);
  const Rect start = desktop().Geometry(*head);

  // The eyes turn to the press while the system moves the window: the timer
  // keeps ticking inside the move.
  desktop().MovePointer(10, start.y + kEyeY);
  ASSERT_TRUE(EyesLook(start, -1));
  desktop().MovePointer(start.x + kRightCheek.x, start.y + kRightCheek.y);
  desktop().Press(1);
  EXPECT_TRUE(EyesLook(start, 1)) << "no tick while the button is held";

  // The window follows the pointer step by step; each step waits for it.
  // Under load Wine now and then drops one synthetic motion event in its move
  // loop (seen about once in twenty runs); a real mouse sends a stream of
  // them, so a step that is not followed gets its pointer move sent once more.
  constexpr int kDx = -300;
  constexpr int kDy = 200;
  constexpr int kSteps = 20;
  int resent = 0;
  for (int step = 1; step <= kSteps; ++step) {
    const int x = start.x + kDx * step / kSteps;
    const int y = start.y + kDy * step / kSteps;
    Rect now;
    const auto followed = [&] {
      now = desktop().Geometry(*head);
      return now.x == x && now.y == y;
    };
    desktop().MovePointer(x + kRightCheek.x, y + kRightCheek.y);
    if (!WaitUntil(followed, milliseconds(1500))) {
      ++resent;
      desktop().MovePointer(x + kRightCheek.x + 1, y + kRightCheek.y);
      desktop().MovePointer(x + kRightCheek.x, y + kRightCheek.y);
      ASSERT_TRUE(WaitUntil(followed, milliseconds(3000)))
          << "step " << step << ": at (" << now.x << ", " << now.y << "), not (" << x << ", " << y
          << "), also after sending the pointer move again";
    }
  }
  if (resent > 0) std::cerr << "pointer moves sent again: " << resent << " of " << kSteps << "\n";
  desktop().Release(1);
  const Rect moved{start.x + kDx, start.y + kDy, start.width, start.height};

  EXPECT_EQ(DoubleClickToEnd(moved, *program), 0);
  const std::string stored = SettingsText(moved.y * kTwipsPerPixel, moved.x * kTwipsPerPixel);
  EXPECT_EQ(FileText(folder / "tobbelin.ini"), stored);

  program = &Start(folder);
  const auto again = WaitForHead();
  ASSERT_TRUE(again);
  const Rect back = desktop().Geometry(*again);
  EXPECT_EQ(back.x, moved.x);
  EXPECT_EQ(back.y, moved.y);
  EXPECT_EQ(DoubleClickToEnd(back, *program), 0);
  EXPECT_EQ(FileText(folder / "tobbelin.ini"), stored);
}

// A place saved where no monitor shows the head (on a larger screen, or on
// a monitor since taken away): it comes up where a first start puts it, and
// the settings file stays as it was until a double-click stores the new place.
TEST_F(WineTest, ASavedPlaceOffTheScreenComesUpWhereAFirstStartDoes) {
  const auto folder = run->wine.NewFolder("off-screen");
  const auto ini = folder / "tobbelin.ini";
  const std::string saved = SettingsText(0, 45000);
  std::ofstream(ini, std::ios::binary) << saved;
  Child& program = Start(folder);
  const auto head = WaitForHead();
  ASSERT_TRUE(head);
  const Rect at = desktop().Geometry(*head);
  EXPECT_EQ(at.x, 822);
  EXPECT_EQ(at.y, 0);
  EXPECT_EQ(FileText(ini), saved);
  EXPECT_EQ(DoubleClickToEnd(at, program), 0);
  EXPECT_EQ(FileText(ini), SettingsText(0, 822 * kTwipsPerPixel));
}

// The screen's dots per inch for the programs Wine starts from now on, as
// Windows' display settings set them (LogPixels); 96 again when it goes.
class ScreenDpi {
 public:
  explicit ScreenDpi(int dpi) { ok_ = Set(dpi); }
  ~ScreenDpi() { Set(96); }
  ScreenDpi(const ScreenDpi&) = delete;
  ScreenDpi& operator=(const ScreenDpi&) = delete;
  bool ok() const { return ok_; }

 private:
  static bool Set(int dpi) {
    return run->wine.RunTool({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                              "REG_DWORD", "/d", std::to_string(dpi), "/f"},
                             run->wine.root() / "reg.log") == 0;
  }
  bool ok_ = false;
};

// What a double-click stores for a window at device pixel `x`, `scale`
// device pixels to a pixel of 1/96 inch: 15 twips to such a pixel.
std::string Twips(int x, int scale) {
  return platform::SingleToText(static_cast<float>(x * kTwipsPerPixel) / static_cast<float>(scale));
}

TEST_F(WineTest, OnAScreenOfTwiceTheDensityTheHeadIsTwiceAsLargeAndSharp) {
  const ScreenDpi dpi(192);
  ASSERT_TRUE(dpi.ok()) << "reg add LogPixels failed";
  const auto folder = run->wine.NewFolder("dpi192");
  Child& program = Start(folder);
  const auto head = WaitForHead(2);
  ASSERT_TRUE(head) << "no window showing the 2x picture";
  const Rect at = desktop().Geometry(*head);
  EXPECT_EQ(at.width, 554);
  EXPECT_EQ(at.height, 440);
  EXPECT_EQ(at.y, 0);
  EXPECT_LE(std::abs(2 * at.x + at.width - Desktop::kWidth), 2) << "left edge " << at.x;

  // The picture drawn for 192 dpi, cut to its own outline.
  std::vector<std::string> wrong;
  WaitUntil([&] { return (wrong = ShapeMismatches(at, Desktop::kDesktopColour, 2)).empty(); },
            milliseconds(2000));
  EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);
  desktop().MovePointer(10, at.y + 2 * kEyeY);
  EXPECT_TRUE(EyesLook(at, -1, 2)) << "pointer left of the head";
  desktop().MovePointer(Desktop::kWidth - 10, at.y + 2 * kEyeY);
  EXPECT_TRUE(EyesLook(at, 1, 2)) << "pointer right of the head";

  EXPECT_EQ(DoubleClickToEnd(at, program, 2), 0);
  EXPECT_EQ(FileText(folder / "tobbelin.ini"),
            "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=" + Twips(at.x, 2) + "\r\n");
}

TEST_F(WineTest, MovedToAMonitorOfAnotherDpiTheWindowIsRebuiltForIt) {
  const auto folder = run->wine.NewFolder("dpichange");
  Child& program = Start(folder);
  const auto head = WaitForHead();
  ASSERT_TRUE(head);
  const Rect at = desktop().Geometry(*head);
  // As Windows tells a window dragged onto a monitor of 192 dpi, and back.
  for (const int scale : {2, 1}) {
    SCOPED_TRACE(scale);
    const std::string dpi = std::to_string(96 * scale);
    ASSERT_EQ(run->wine.RunTool({run->probe, "dpichange", kWindowClass, dpi}, folder / "probe.log"),
              0);
    const Rect now{at.x, at.y, scale * 277, scale * 220};
    std::vector<std::string> wrong;
    WaitUntil(
        [&] {
          return (wrong =
                      ShapeMismatches(desktop().Geometry(*head), Desktop::kDesktopColour, scale))
              .empty();
        },
        milliseconds(3000));
    EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);
    desktop().MovePointer(10, at.y + scale * kEyeY);
    EXPECT_TRUE(EyesLook(now, -1, scale));
  }
  EXPECT_EQ(DoubleClickToEnd(at, program), 0);
  EXPECT_EQ(FileText(folder / "tobbelin.ini"),
            SettingsText(at.y * kTwipsPerPixel, at.x * kTwipsPerPixel));
}

TEST_F(WineTest, SecondStartEndsAtOnceAndLeavesTheFirstRunning) {
  const auto firstFolder = run->wine.NewFolder("running");
  Child& first = Start(firstFolder);
  ASSERT_TRUE(WaitForHead());

  // Also from another folder: one copy per login session, wherever it lives.
  for (const char* name : {"running", "elsewhere"}) {
    SCOPED_TRACE(name);
    const auto folder = run->wine.NewFolder(name);
    Child& second = Start(folder);
    EXPECT_EQ(second.WaitExit(milliseconds(10000)), 0);
    EXPECT_EQ(desktop().VisibleWindows(kWmClass).size(), 1U);
    EXPECT_FALSE(std::filesystem::exists(folder / "tobbelin.ini"));
  }
  EXPECT_TRUE(first.Running());
}

// Where the program is when its window is closed from outside: in its own
// message loop, or in the system's move loop, the left button held on it.
enum class WhenClosed { kIdle, kDuringAMove };

void PrintTo(WhenClosed when, std::ostream* out) {
  *out << (when == WhenClosed::kIdle ? "Idle" : "DuringAMove");
}

class ClosedFromOutsideTest : public WineTest, public testing::WithParamInterface<WhenClosed> {};

TEST_P(ClosedFromOutsideTest, EndsWithoutSavingAndTheNextStartRuns) {
  const auto folder = run->wine.NewFolder("closed");
  Child& program = Start(folder);
  const auto head = WaitForHead();
  ASSERT_TRUE(head);
  if (GetParam() == WhenClosed::kDuringAMove) {
    const Rect at = desktop().Geometry(*head);
    desktop().MovePointer(at.x + kRightCheek.x, at.y + kRightCheek.y);
    desktop().Press(1);
    desktop().MovePointer(at.x + kRightCheek.x + 100, at.y + kRightCheek.y + 50);
    ASSERT_TRUE(
        WaitUntil([&] { return desktop().Geometry(*head).x == at.x + 100; }, milliseconds(3000)))
        << "no move";
  }
  // As a task manager closes a window: WM_CLOSE, then WM_DESTROY.
  EXPECT_EQ(run->wine.RunTool({run->probe, "close", kWindowClass}, folder / "probe.log"), 0)
      << FileText(folder / "probe.log");
  EXPECT_EQ(program.WaitExit(milliseconds(10000)), platform::kExitNoWindowLeft);
  desktop().ReleaseAll();
  EXPECT_TRUE(desktop().VisibleWindows(kWmClass).empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "tobbelin.ini"));

  // The running copy's mutex went with it.
  Child& next = Start(folder);
  const auto again = WaitForHead();
  ASSERT_TRUE(again) << "the next start did not come up";
  EXPECT_EQ(DoubleClickToEnd(desktop().Geometry(*again), next), 0);
}

INSTANTIATE_TEST_SUITE_P(Loops, ClosedFromOutsideTest,
                         testing::Values(WhenClosed::kIdle, WhenClosed::kDuringAMove),
                         [](const testing::TestParamInfo<WhenClosed>& param) {
                           return testing::PrintToString(param.param);
                         });

TEST_F(WineTest, AMutexThisUserMayNotOpenMeansAnotherCopyRuns) {
  // What a copy started with more rights (elevated) leaves in the session:
  // the name taken by a mutex that this copy is denied.
  const auto held = run->wine.root() / "lockout.txt";
  std::filesystem::remove(held);
  const auto holder =
      run->wine.StartTool({run->probe, "lockout", "Local\\Tobbelin.RunningCopy", "20000"}, held);
  ASSERT_TRUE(WaitUntil([&] { return FileText(held).find("held") != std::string::npos; },
                        milliseconds(10000)))
      << FileText(held);
  const auto folder = run->wine.NewFolder("lockedout");
  Child& program = Start(folder);
  EXPECT_EQ(program.WaitExit(milliseconds(10000)), 0);
  EXPECT_TRUE(desktop().VisibleWindows(kWmClass).empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "tobbelin.ini"));
  holder->Stop();
}

// A settings file in the forms a user may give it: comments, blank lines,
// blanks round "=", lines ending in LF alone. A double-click rewrites the two
// lines of the position where they stand and changes no other byte.
constexpr std::string_view kHandWritten =
    "; mine\n\n[Colours]\nColour = red\n\n[Ferrowind Tobbelin]\nTop = 1500\nLeft = 3000\n";
constexpr std::string_view kHandWrittenStored =
    "; mine\n\n[Colours]\nColour = red\n\n[Ferrowind Tobbelin]\nTop=1500\nLeft=3000\n";
// Where kHandWritten puts the head: 3000 and 1500 twips.
constexpr int kStoredX = 200;
constexpr int kStoredY = 100;

// Names in a folder other than the executable, its settings file and Wine's log.
std::vector<std::string> Strangers(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "tobbelin.exe" && name != "tobbelin.ini" && name != "wine.log") {
      names.push_back(name);
    }
  }
  return names;
}

// Folders whose names the ANSI code page cannot spell; "plain" for the
// file's own behaviour. The last is the installer's folder for a user whose
// name has such a character.
class FolderNameTest : public WineTest, public testing::WithParamInterface<const char*> {};

TEST_P(FolderNameTest, ReadsAndRewritesOnlyThePositionBesideTheExecutable) {
  const auto folder = run->wine.NewFolder(GetParam());
  const auto ini = folder / "tobbelin.ini";
  std::ofstream(ini, std::ios::binary) << kHandWritten;
  // A second name for the file as it is: a file rewritten in place would
  // change under it too; one renamed over it leaves it alone.
  const auto old =
      run->wine.root() / ("old-" + std::to_string(std::hash<std::string>{}(GetParam())));
  std::filesystem::remove(old);
  std::filesystem::create_hard_link(ini, old);
  // What a copy killed in the middle of a write long ago left behind.
  const auto leftover = folder / "tobbelin.ini.k1ll3d";
  std::ofstream(leftover) << "half a file";
  std::filesystem::last_write_time(
      leftover, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(20));
  Child& program = Start(folder);
  const auto head = WaitForHead();
  ASSERT_TRUE(head);
  const Rect at = desktop().Geometry(*head);
  EXPECT_EQ(at.x, kStoredX) << "the stored position was not read";
  EXPECT_EQ(at.y, kStoredY);
  EXPECT_EQ(DoubleClickToEnd(at, program), 0);
  EXPECT_EQ(FileText(ini), kHandWrittenStored);
  // A new file renamed over the old one, and nothing left of it or of the
  // killed write beside.
  EXPECT_EQ(FileText(old), kHandWritten) << "rewritten in place";
  EXPECT_EQ(Strangers(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Names, FolderNameTest,
                         testing::Values("plain", "Łódź", "東京", "Ünïcödé 😀",
                                         "users/łukasz/AppData/Local/Programs/Tobbelin"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::to_string(param.index);
                         });

// The settings file beside the executable cannot be written: the position
// goes to the user's own copy, or, where that cannot be made either, the
// user is told in a message box and the exit code says so.
enum class Barrier { kReadOnlyFile, kReadOnlyFileAndNoUserCopy };

void PrintTo(Barrier barrier, std::ostream* out) {
  *out << (barrier == Barrier::kReadOnlyFile ? "ReadOnlyFile" : "ReadOnlyFileAndNoUserCopy");
}

// Removes the user's copy a test made: every later start would read it.
class UserCopyTest : public WineTest {
 protected:
  void TearDown() override {
    WineTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(UserFolder(), ignored);
  }
  static std::filesystem::path UserFolder() {
    return run->wine.UserFolder() / "AppData" / "Roaming" / "Tobbelin";
  }
};

class UnwritableTest : public UserCopyTest, public testing::WithParamInterface<Barrier> {};

TEST_P(UnwritableTest, ThePositionGoesToTheUsersCopyOrTheUserIsTold) {
  const auto folder = run->wine.NewFolder("readonly");
  const auto ini = folder / "tobbelin.ini";
  std::ofstream(ini, std::ios::binary) << kHandWritten;
  std::filesystem::permissions(ini, std::filesystem::perms::owner_read |
                                        std::filesystem::perms::group_read |
                                        std::filesystem::perms::others_read);
  const auto own = UserFolder() / "tobbelin.ini";
  std::filesystem::remove_all(UserFolder());
  if (GetParam() == Barrier::kReadOnlyFileAndNoUserCopy) {
    // A file where the user's folder should be.
    std::ofstream(UserFolder()) << "in the way";
  }
  Child& program = Start(folder);
  const auto head = WaitForHead();
  ASSERT_TRUE(head);
  const Rect at = desktop().Geometry(*head);
  desktop().MovePointer(at.x + kNose.x, at.y + kNose.y);
  desktop().DoubleClick(1);

  if (GetParam() == Barrier::kReadOnlyFile) {
    EXPECT_EQ(program.WaitExit(milliseconds(10000)), 0);
    EXPECT_EQ(FileText(own), kHandWrittenStored) << "no user's copy made from the file beside";
    // Read from then on: a position put there comes back.
    std::ofstream(own, std::ios::binary) << SettingsText(4500, 6000);
    Child& next = Start(folder);
    const auto again = WaitForHead();
    ASSERT_TRUE(again);
    const Rect back = desktop().Geometry(*again);
    EXPECT_EQ(back.x, 400);
    EXPECT_EQ(back.y, 300);
    EXPECT_EQ(DoubleClickToEnd(back, next), 0);
  } else {
    // The message box, once the window has gone; OK ends the program.
    std::string told;
    const auto dialog = run->wine.root() / "dialog.txt";
    EXPECT_TRUE(WaitUntil(
        [&] {
          std::filesystem::remove(dialog);
          if (run->wine.RunTool({run->probe, "dialog", "Tobbelin"}, dialog) != 0) return false;
          told = FileText(dialog);
          return true;
        },
        milliseconds(10000)))
        << "no message box";
    std::string windowsIni = "Z:" + ini.string();
    std::replace(windowsIni.begin(), windowsIni.end(), '/', '\\');
    const std::string line = "Tobbelin could not store its position: neither " + windowsIni +
                             " nor C:\\users\\łukasz\\AppData\\Roaming\\Tobbelin\\tobbelin.ini "
                             "can be written.";
    EXPECT_NE(told.find(line), std::string::npos) << told;
    EXPECT_EQ(program.WaitExit(milliseconds(10000)), platform::kExitNotStored);
    EXPECT_TRUE(std::filesystem::is_regular_file(UserFolder()));
  }
  EXPECT_EQ(FileText(ini), kHandWritten);
}

INSTANTIATE_TEST_SUITE_P(Barriers, UnwritableTest,
                         testing::Values(Barrier::kReadOnlyFile,
                                         Barrier::kReadOnlyFileAndNoUserCopy),
                         [](const testing::TestParamInfo<Barrier>& param) {
                           return testing::PrintToString(param.param);
                         });

TEST_F(UserCopyTest, AFileHeldOpenForAMomentIsReplacedOnceLetGo) {
  const auto folder = run->wine.NewFolder("held");
  const auto ini = folder / "tobbelin.ini";
  std::ofstream(ini, std::ios::binary) << kHandWritten;
  Child& program = Start(folder);
  const auto head = WaitForHead();
  ASSERT_TRUE(head);
  // Held by another program, which lets others read it but not replace it,
  // until the program's new file is there: then let go.
  const auto held = run->wine.root() / "held.txt";
  std::filesystem::remove(held);
  const auto holder = run->wine.StartTool({run->probe, "hold", "Z:" + ini.string(), "60000"}, held);
  ASSERT_TRUE(WaitUntil([&] { return FileText(held).find("held") != std::string::npos; },
                        milliseconds(10000)))
      << FileText(held);
  const Rect at = desktop().Geometry(*head);
  desktop().MovePointer(at.x + kNose.x, at.y + kNose.y);
  desktop().DoubleClick(1);
  EXPECT_TRUE(WaitUntil([&] { return !Strangers(folder).empty(); }, milliseconds(10000)))
      << "no new file was made";
  holder->Stop();
  EXPECT_EQ(program.WaitExit(milliseconds(10000)), 0);
  EXPECT_EQ(FileText(ini), kHandWrittenStored);
  EXPECT_FALSE(std::filesystem::exists(UserFolder())) << "taken for a folder it may not write";
}

TEST_F(WineTest, AFastDragThenADoubleClickEndsTheProgramEveryTime) {
  const auto folder = run->wine.NewFolder("fastdrag");
  // Steps of 70 to 140 pixels, 50 ms apart, as a quick hand makes them.
  const std::vector<Point> steps{{70, 20}, {140, -40}, {-100, 90}, {120, 30}, {-90, -70}};
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    Child& program = Start(folder);
    const auto head = WaitForHead();
    ASSERT_TRUE(head) << "the start after the last round did not come up";
    const Rect at = desktop().Geometry(*head);
    Point pointer{at.x + kRightCheek.x, at.y + kRightCheek.y};
    desktop().MovePointer(pointer.x, pointer.y);
    desktop().Press(1);
    for (const Point& step : steps) {
      std::this_thread::sleep_for(milliseconds(50));
      pointer = {pointer.x + step.x, pointer.y + step.y};
      desktop().MovePointer(pointer.x, pointer.y);
    }
    desktop().Release(1);
    EXPECT_EQ(DoubleClickToEnd(desktop().Geometry(*head), program), 0)
        << "still running after the double-click";
    ASSERT_TRUE(
        WaitUntil([&] { return desktop().VisibleWindows(kWmClass).empty(); }, milliseconds(10000)));
    programs_.clear();
  }
}

// How a copy can be ended without its knowing.
enum class Kill { kTaskkill, kSignal };

class KilledTest : public WineTest, public testing::WithParamInterface<Kill> {};

TEST_P(KilledTest, TheNextStartRuns) {
  const auto folder = run->wine.NewFolder("killed");
  Child& program = Start(folder);
  ASSERT_TRUE(WaitForHead());
  if (GetParam() == Kill::kTaskkill) {
    EXPECT_EQ(run->wine.RunTool({"taskkill", "/F", "/IM", "tobbelin.exe"}, folder / "kill.log"), 0)
        << FileText(folder / "kill.log");
  } else {
    program.Signal(SIGKILL);
  }
  EXPECT_TRUE(program.WaitExit(milliseconds(10000)).has_value());
  EXPECT_TRUE(
      WaitUntil([&] { return desktop().VisibleWindows(kWmClass).empty(); }, milliseconds(10000)));

  Child& next = Start(folder);
  const auto head = WaitForHead();
  ASSERT_TRUE(head) << "the next start did not come up";
  EXPECT_EQ(DoubleClickToEnd(desktop().Geometry(*head), next), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, KilledTest, testing::Values(Kill::kTaskkill, Kill::kSignal),
                         [](const testing::TestParamInfo<Kill>& param) {
                           return param.param == Kill::kTaskkill ? "Taskkill" : "Signal";
                         });

TEST_F(WineTest, TenStartsAtOnceGiveOneWindow) {
  const auto folder = run->wine.NewFolder("ten");
  std::vector<Child*> copies;
  for (int i = 0; i < 10; ++i) {
    programs_.push_back(run->wine.Launch(folder, folder / ("wine" + std::to_string(i) + ".log")));
    copies.push_back(programs_.back().get());
  }
  const auto ended = [&] {
    return std::count_if(copies.begin(), copies.end(), [](Child* c) { return !c->Running(); });
  };
  EXPECT_TRUE(WaitUntil([&] { return ended() == 9; }, milliseconds(60000))) << ended() << " ended";
  const auto head = WaitForHead();
  ASSERT_TRUE(head);
  EXPECT_EQ(desktop().VisibleWindows(kWmClass).size(), 1U);
  for (Child* copy : copies) {
    if (!copy->Running()) {
      EXPECT_EQ(copy->ExitCode(), 0);
    }
  }
  const auto running =
      std::find_if(copies.begin(), copies.end(), [](Child* c) { return c->Running(); });
  ASSERT_NE(running, copies.end());
  EXPECT_EQ(DoubleClickToEnd(desktop().Geometry(*head), **running), 0);
}

// Two monitors side by side, 960 x 1080 each, the left one primary: Xorg's
// dummy outputs, which Wine reads as monitors (a run of its own,
// --monitors=2). Xvfb's monitors set with xrandr are one to Wine.
class MonitorsTest : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    ShowMonitors(2);
  }
  // The first `count` monitors on, once Windows has them so: Wine takes a
  // change of the X server's outputs in a while after it is made.
  void ShowMonitors(int count) {
    desktop().ShowMonitors(count);
    const std::string want = count == 2 ? "0,0 960x1080\n960,0 960x1080\n" : "0,0 960x1080\n";
    const auto output = run->wine.root() / "monitors.txt";
    std::string seen;
    EXPECT_TRUE(WaitUntil(
        [&] {
          std::filesystem::remove(output);
          run->wine.RunTool({run->probe, "monitors"}, output);
          seen = FileText(output);
          // A Windows program's text output ends its lines in CR LF.
          seen.erase(std::remove(seen.begin(), seen.end(), '\r'), seen.end());
          return seen == want;
        },
        milliseconds(10000)))
        << "Windows has the monitors as " << seen;
  }
  // On the right monitor, and where a first start puts the head on the
  // left one alone: (7200 - 2077) / 15 = 341.5 -> 342.
  static constexpr Point kOnTheRight{1200, 300};
  static constexpr Point kFirstStart{342, 0};
};

TEST_F(MonitorsTest, ASavedPlaceComesBackOnItsMonitorAndWithoutItWhereAFirstStartDoes) {
  const auto folder = run->wine.NewFolder("right-monitor");
  const auto ini = folder / "tobbelin.ini";
  const std::string saved =
      SettingsText(kOnTheRight.y * kTwipsPerPixel, kOnTheRight.x * kTwipsPerPixel);
  std::ofstream(ini, std::ios::binary) << saved;
  Child* program = &Start(folder);
  auto head = WaitForHead();
  ASSERT_TRUE(head);
  Rect at = desktop().Geometry(*head);
  EXPECT_EQ(at.x, kOnTheRight.x);
  EXPECT_EQ(at.y, kOnTheRight.y);
  EXPECT_EQ(DoubleClickToEnd(at, *program), 0);
  EXPECT_EQ(FileText(ini), saved);

  ShowMonitors(1);
  program = &Start(folder);
  head = WaitForHead();
  ASSERT_TRUE(head);
  at = desktop().Geometry(*head);
  EXPECT_EQ(at.x, kFirstStart.x);
  EXPECT_EQ(at.y, kFirstStart.y);
  EXPECT_EQ(FileText(ini), saved);
  EXPECT_EQ(DoubleClickToEnd(at, *program), 0);
  EXPECT_EQ(FileText(ini), SettingsText(0, kFirstStart.x * kTwipsPerPixel));
}

// The monitor under the head taken away through Windows' display settings
// (Windows tells every window, WM_DISPLAYCHANGE): the head comes onto the
// other one, against its right edge at the same height, and goes on there.
TEST_F(MonitorsTest, TheMonitorUnderTheHeadTakenAwayLeavesItOnTheOther) {
  const auto folder = run->wine.NewFolder("taken-away");
  const auto ini = folder / "tobbelin.ini";
  std::ofstream(ini, std::ios::binary)
      << SettingsText(kOnTheRight.y * kTwipsPerPixel, kOnTheRight.x * kTwipsPerPixel);
  Child* program = &Start(folder);
  auto head = WaitForHead();
  ASSERT_TRUE(head);
  ASSERT_EQ(desktop().Geometry(*head).x, kOnTheRight.x);

  ASSERT_EQ(run->wine.RunTool({run->probe, "detach", "2"}, run->wine.root() / "detach.log"), 0);
  const Rect want{OutputsServer::kOutputWidth - picture_.width(), kOnTheRight.y, picture_.width(),
                  picture_.height()};
  Rect moved;
  EXPECT_TRUE(WaitUntil(
      [&] {
        moved = desktop().Geometry(*head);
        return moved.x == want.x && moved.y == want.y;
      },
      milliseconds(5000)))
      << "at (" << moved.x << ", " << moved.y << ")";
  // Its eyes follow the pointer from where it is now.
  desktop().MovePointer(10, want.y + kEyeY);
  EXPECT_TRUE(EyesLook(want, -1));
  desktop().MovePointer(OutputsServer::kOutputWidth - 5, want.y + kEyeY);
  EXPECT_TRUE(EyesLook(want, 1));

  EXPECT_EQ(DoubleClickToEnd(want, *program), 0);
  const std::string stored = SettingsText(want.y * kTwipsPerPixel, want.x * kTwipsPerPixel);
  EXPECT_EQ(FileText(ini), stored);
  program = &Start(folder);
  head = WaitForHead();
  ASSERT_TRUE(head);
  const Rect back = desktop().Geometry(*head);
  EXPECT_EQ(back.x, want.x);
  EXPECT_EQ(back.y, want.y);
  EXPECT_EQ(DoubleClickToEnd(back, *program), 0);
  EXPECT_EQ(FileText(ini), stored);
}

// The installer, used silently as an administrator's script would: where it
// puts the program and its shortcuts, the program started from its Start-menu
// entry storing its position beside itself, and the uninstaller.
class InstallerTest : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    const char* installer = std::getenv("TOBBELIN_INSTALLER");  // NOLINT(concurrency-mt-unsafe)
    if (installer == nullptr || !std::filesystem::exists(installer)) {
      const std::string why = std::string("no installer at ") +
                              (installer ? installer : "(TOBBELIN_INSTALLER unset)") +
                              ": make it with `cd build/windows && cpack -G NSIS`";
      if (OnCi()) FAIL() << why;
      GTEST_SKIP() << why;
    }
    installer_ = installer;
    const auto user = run->wine.UserFolder();
    folder_ = user / "AppData" / "Local" / "Programs" / "Tobbelin";
    const auto programs =
        user / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs";
    menuEntry_ = programs / "Tobbelin.lnk";
    startupEntry_ = programs / "StartUp" / "Tobbelin.lnk";
  }

  std::optional<int> Wine(const std::vector<std::string>& argv) {
    return run->wine.RunTool(argv, run->wine.root() / "installer-test.log");
  }

  // The uninstall entry's values that Settings > Apps shows, by name; empty
  // when there is no entry.
  std::map<std::string, std::string> UninstallEntry() {
    const auto output = run->wine.root() / "reg.txt";
    std::filesystem::remove(output);
    std::map<std::string, std::string> values;
    if (run->wine.RunTool({"reg", "query", kUninstallKey}, output) != 0) return values;
    std::istringstream lines(FileText(output));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string name;
      std::string type;
      std::string value;
      if (words >> name >> type && type.rfind("REG_", 0) == 0) {
        std::getline(words >> std::ws, value);
        if (!value.empty() && value.back() == '\r') value.pop_back();
        values[name] = value;
      }
    }
    return values;
  }

  std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static constexpr const char* kUninstallKey =
      "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tobbelin";
  std::string installer_;
  std::filesystem::path folder_;
  std::filesystem::path menuEntry_;
  std::filesystem::path startupEntry_;
};

TEST_F(InstallerTest, InstallsForTheUserRunsFromThereAndUninstallsEverything) {
  ASSERT_EQ(Wine({installer_, "/S", "/AUTOSTART"}), 0);
  EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"Uninstall.exe", "tobbelin.exe"}));
  EXPECT_TRUE(std::filesystem::exists(menuEntry_));
  EXPECT_TRUE(std::filesystem::exists(startupEntry_)) << "asked for with /AUTOSTART";
  auto entry = UninstallEntry();
  EXPECT_EQ(entry["DisplayName"], "Tobbelin");
  // The version the executable's own version resource gives.
  const char* version = std::getenv("TOBBELIN_VERSION");  // NOLINT(concurrency-mt-unsafe)
  EXPECT_EQ(entry["DisplayVersion"], version == nullptr ? "(TOBBELIN_VERSION unset)" : version);
  const std::string icon = "\\AppData\\Local\\Programs\\Tobbelin\\tobbelin.exe,0";
  EXPECT_TRUE(entry["DisplayIcon"].rfind("C:\\users\\", 0) == 0 &&
              entry["DisplayIcon"].ends_with(icon))
      << entry["DisplayIcon"];
  EXPECT_NE(entry["UninstallString"].find("Uninstall.exe"), std::string::npos);

  // Started from the Start menu, as a user does: the program is the installed
  // one, and it stores its position beside itself.
  ASSERT_EQ(Wine({"start", "/unix", menuEntry_.string()}), 0);
  const auto head = WaitForHead();
  ASSERT_TRUE(head) << "no window from the Start-menu entry";
  const Rect at = desktop().Geometry(*head);
  EXPECT_EQ(at.y, 0);
  desktop().MovePointer(at.x + kNose.x, at.y + kNose.y);
  desktop().DoubleClick(1);
  EXPECT_TRUE(
      WaitUntil([&] { return desktop().VisibleWindows(kWmClass).empty(); }, milliseconds(10000)));
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(folder_ / "tobbelin.ini"); },
                        milliseconds(5000)));
  EXPECT_EQ(FileText(folder_ / "tobbelin.ini"),
            SettingsText(at.y * kTwipsPerPixel, at.x * kTwipsPerPixel));

  // A silent uninstall removes everything it installed and keeps the user's
  // position (the uninstaller asks when not silent).
  ASSERT_EQ(Wine({(folder_ / "Uninstall.exe").string(), "/S"}), 0);
  // The uninstaller finishes from a copy of itself in the temporary folder.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return FilesIn(folder_) == std::vector<std::string>{"tobbelin.ini"} &&
               !std::filesystem::exists(menuEntry_) && !std::filesystem::exists(startupEntry_);
      },
      milliseconds(30000)))
      << testing::PrintToString(FilesIn(folder_));
  EXPECT_TRUE(UninstallEntry().empty());

  // Installed again without /AUTOSTART: no Startup shortcut, and the kept
  // settings file is the program's again.
  std::ofstream(folder_ / "tobbelin.ini", std::ios::binary) << SettingsText(1500, 3000);
  ASSERT_EQ(Wine({installer_, "/S"}), 0);
  EXPECT_TRUE(std::filesystem::exists(menuEntry_));
  EXPECT_FALSE(std::filesystem::exists(startupEntry_));
  // Wine's log elsewhere: the uninstaller leaves a folder with strangers in it.
  programs_.push_back(run->wine.Launch(folder_, run->wine.root() / "installed.log"));
  Child& program = *programs_.back();
  const auto again = WaitForHead();
  ASSERT_TRUE(again);
  const Rect back = desktop().Geometry(*again);
  EXPECT_EQ(back.x, 200);
  EXPECT_EQ(back.y, 100);
  EXPECT_EQ(DoubleClickToEnd(back, program), 0);

  // /REMOVESETTINGS: nothing of it is left.
  ASSERT_EQ(Wine({(folder_ / "Uninstall.exe").string(), "/S", "/REMOVESETTINGS"}), 0);
  EXPECT_TRUE(WaitUntil(
      [&] { return !std::filesystem::exists(folder_) && !std::filesystem::exists(menuEntry_); },
      milliseconds(30000)));
  EXPECT_TRUE(UninstallEntry().empty());
}

// The usual case with "Start at login": the program runs while it is
// installed again or uninstalled. Either closes it first, so that its
// executable can be replaced or removed.
TEST_F(InstallerTest, InstallingOverOrUninstallingARunningCopyClosesItFirst) {
  ASSERT_EQ(Wine({installer_, "/S"}), 0);
  programs_.push_back(run->wine.Launch(folder_, run->wine.root() / "installed.log"));
  Child* program = programs_.back().get();
  ASSERT_TRUE(WaitForHead());

  ASSERT_EQ(Wine({installer_, "/S"}), 0);
  EXPECT_EQ(program->WaitExit(milliseconds(10000)), platform::kExitNoWindowLeft)
      << "the running copy was not closed";
  EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"Uninstall.exe", "tobbelin.exe"}));
  EXPECT_TRUE(
      WaitUntil([&] { return desktop().VisibleWindows(kWmClass).empty(); }, milliseconds(10000)));

  programs_.push_back(run->wine.Launch(folder_, run->wine.root() / "installed.log"));
  program = programs_.back().get();
  ASSERT_TRUE(WaitForHead()) << "the new install does not start";
  ASSERT_EQ(Wine({(folder_ / "Uninstall.exe").string(), "/S"}), 0);
  EXPECT_EQ(program->WaitExit(milliseconds(10000)), platform::kExitNoWindowLeft)
      << "the running copy was not closed";
  // Nothing was stored, so nothing is kept.
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(folder_); }, milliseconds(30000)))
      << testing::PrintToString(FilesIn(folder_));
  EXPECT_FALSE(std::filesystem::exists(menuEntry_));
  EXPECT_TRUE(UninstallEntry().empty());
}

}  // namespace
}  // namespace tobbelin::test::wine

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--monitors=2") tobbelin::test::wine::monitors = 2;
  }
  testing::AddGlobalTestEnvironment(new tobbelin::test::wine::WineEnvironment);
  const int failed = RUN_ALL_TESTS();
  // A run that skipped tests, or all of them at set-up, and failed none tells
  // CTest so (SKIP_RETURN_CODE). On CI, where everything is installed, a skip
  // is a failure.
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (failed == 0 && (unit.skipped_test_count() > 0 || unit.ad_hoc_test_result().Skipped())) {
    return tobbelin::test::OnCi() ? 1 : 77;
  }
  return failed;
}
