// The head at its size and its eyes on the pointer, on screens of 150 and
// 200 %, in each way GNOME and KWin scale X11 programs: GNOME's physical
// layout (its default), framebuffer scaling and XWayland's native scaling;
// KWin 6 with X11 programs scaling themselves (Plasma 6's default) and
// scaled by the system, with and without an Xft.dpi set by hand; KWin 5.27;
// a 200 % monitor beside a 100 % one. Each row is one session (GNOME 43 and
// KWin 5.27 on Debian 12, GNOME 48 and KWin 6.3 on Debian 13; on Debian
// testing KWin 6.7 as 6.3, GNOME 50 as 48 where it scales alike), in which the
// program starts once or more; each start is checked for the head's size on
// the screen and its pupils with the pointer over a native window far left,
// over the desktop below right and between the eyes (over the head, where
// X11 itself knows the pointer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/fixture/child.h"
#include "tests/fixture/companion.h"
#include "tests/fixture/wait.h"
#include "tests/wayland/eyes.h"
#include "tests/wayland/session.h"

namespace tobbelin::test::wayland {
namespace {

using platform::POINT;
using platform::RECT;

// The head's visible pixels: 272 of its window's 277 columns, all 220 rows
// (pixels of 1/96 inch).
constexpr int kHeadWidth = 272;
constexpr int kHeadHeight = 220;
constexpr int kWindowWidth = 277;

// One start of the program in the session.
struct Start {
  int monitor = 0;  // the settings file puts the head on this one
  int xftDpi = -1;  // set by hand before the start; -1: as the session has it
  // Dragged onto this monitor afterwards, double-clicked and started again
  // there; -1: not.
  int dragTo = -1;
};

struct ScaleRow {
  std::string name;  // begins with the compositor and its version
  Compositor compositor;
  int version;  // the compositor's major version: 43 or 48, 5 or 6
  std::vector<Monitor> monitors;
  bool logicalLayout = false;  // GNOME: framebuffer scaling
  bool nativeXWayland = false;
  bool x11ScaledBySystem = false;
  platform::SIZE root;  // X11's screen, as these sessions have it
  std::vector<Start> starts;
  // A newer major version it holds for too: GNOME 50 with XWayland's native
  // scaling. (GNOME 50's physical layout and framebuffer scaling differ from
  // 48's: the native window elsewhere, X11's screen at the device's size.)
  int newest = 0;
};

void PrintTo(const ScaleRow& row, std::ostream* out) {
  *out << row.name;
}

constexpr Monitor k200{1920, 1080, 2};
constexpr Monitor k100{1920, 1080, 1};
// KWin's outputs are as large as their mode; each has the same one.
constexpr Monitor kKwin200{3840, 2160, 2};
constexpr Monitor kKwin150{2880, 1620, 1.5};
constexpr Monitor kKwin100{3840, 2160, 1};

std::vector<ScaleRow> Rows() {
  return {
      // Debian 12.
      {"gnome43_200_physical",
       Compositor::Gnome,
       43,
       {k200},
       false,
       false,
       false,
       {1920, 1080},
       {{}}},
      {"gnome43_200_framebuffer",
       Compositor::Gnome,
       43,
       {k200},
       true,
       false,
       false,
       {960, 540},
       {{}}},
      {"kwin5_200_with_and_without_xft_dpi_192",
       Compositor::Kwin,
       5,
       {kKwin200},
       false,
       false,
       false,
       {1920, 1080},
       {{}, {0, 192}}},
      {"kwin5_150", Compositor::Kwin, 5, {kKwin150}, false, false, false, {1920, 1080}, {{}}},
      // Debian 13.
      {"gnome48_200_physical",
       Compositor::Gnome,
       48,
       {k200},
       false,
       false,
       false,
       {1920, 1080},
       {{}}},
      {"gnome48_200_framebuffer",
       Compositor::Gnome,
       48,
       {k200},
       true,
       false,
       false,
       {960, 540},
       {{}}},
      {"gnome48_200_native",
       Compositor::Gnome,
       48,
       {k200},
       true,
       true,
       false,
       {1920, 1080},
       {{}},
       50},
      {"gnome48_150_native",
       Compositor::Gnome,
       48,
       {{1920, 1080, 1.5}},
       true,
       true,
       false,
       {2560, 1440},
       {{}},
       50},
      // GNOME's physical layout: the head is 544 pixels wide on the 200 %
      // monitor, 272 on the 100 % one, dragged there and started there again.
      {"gnome48_200_beside_100_physical",
       Compositor::Gnome,
       48,
       {k200, k100},
       false,
       false,
       false,
       {3840, 1080},
       {{0, -1, 1}}},
      {"kwin6_200_without_and_with_xft_dpi_192",
       Compositor::Kwin,
       6,
       {kKwin200},
       false,
       false,
       false,
       {3840, 2160},
       {{}, {0, 192}}},
      {"kwin6_150_without_and_with_xft_dpi_144",
       Compositor::Kwin,
       6,
       {kKwin150},
       false,
       false,
       false,
       {2880, 1620},
       {{}, {0, 144}}},
      {"kwin6_200_scaled_by_the_system",
       Compositor::Kwin,
       6,
       {kKwin200},
       false,
       false,
       true,
       {1920, 1080},
       {{}}},
      {"kwin6_200_beside_100",
       Compositor::Kwin,
       6,
       {kKwin200, kKwin100},
       false,
       false,
       false,
       {11520, 4320},
       {{0}, {1}}},
  };
}

// The rows of the compositors installed here.
std::vector<ScaleRow> InstalledRows() {
  std::vector<ScaleRow> rows;
  for (ScaleRow row : Rows()) {
    const int installed = InstalledVersion(row.compositor);
    if (installed == 0 || (installed != row.version && installed != row.newest)) continue;
    // Named after the version it runs under.
    const std::string version = std::to_string(row.version);
    row.name.replace(row.name.find(version), version.size(), std::to_string(installed));
    rows.push_back(row);
  }
  return rows;
}

// The box of the pixels that differ between two pictures of one area.
std::optional<RECT> Changed(const platform::Image& before, const platform::Image& after) {
  std::optional<RECT> box;
  for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
    for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
      const platform::Colour a = before.at(x, y);
      const platform::Colour b = after.at(x, y);
      const int difference = std::abs(platform::Red(a) - platform::Red(b)) +
                             std::abs(platform::Green(a) - platform::Green(b)) +
                             std::abs(platform::Blue(a) - platform::Blue(b));
      if (difference <= 30) continue;
      if (!box) box = RECT{x, y, x + 1, y + 1};
      box = RECT{std::min(box->left, x), std::min(box->top, y), std::max(box->right, x + 1),
                 std::max(box->bottom, y + 1)};
    }
  }
  return box;
}

class ScaleTest : public ::testing::TestWithParam<ScaleRow> {
 protected:
  // Global pixels to a pixel of 1/96 inch on monitor `m`: the monitor's
  // scale in GNOME's physical layout, where global pixels are device pixels;
  // 1 where they are logical ones.
  double PerPixel(int m) const {
    const ScaleRow& row = GetParam();
    return row.compositor == Compositor::Gnome && !row.logicalLayout ? row.monitors[m].scale : 1;
  }
  const RECT& Area(int m) const { return session_->GlobalAreas()[static_cast<std::size_t>(m)]; }
  // Where the settings file puts the head on monitor `m`: right of the
  // middle, near the top, clear of the native window's left end and the
  // desktop's bottom right (global coordinates).
  POINT PlaceOn(int m) const {
    const RECT& a = Area(m);
    return {a.left + (a.right - a.left) * 11 / 20, a.top + (a.bottom - a.top) / 8};
  }
  // The area a head at `corner` on monitor `m` covers, with a margin as
  // large again: a head of the wrong size shows there too.
  RECT AreaAround(POINT corner, int m) const {
    const double p = PerPixel(m);
    const RECT& a = Area(m);
    return {std::max(a.left, corner.x - static_cast<int>(40 * p)),
            std::max(a.top, corner.y - static_cast<int>(40 * p)),
            std::min(a.right, corner.x + static_cast<int>((2 * kWindowWidth + 40) * p)),
            std::min(a.bottom, corner.y + static_cast<int>((2 * kHeadHeight + 40) * p))};
  }
  // The head's window, its corner in global coordinates.
  POINT HeadCorner(WindowId window) {
    const POINT root = session_->X11Position(window);
    const double f = session_->RootPerGlobal();
    return {static_cast<int>(std::lround(root.x / f)), static_cast<int>(std::lround(root.y / f))};
  }
  // The head's size as the screen shows it, against its size there: the
  // pixels that changed since `before` (a shot of `area` without the head).
  void ExpectSize(const RECT& area, const platform::Image& before, int m, const std::string& when) {
    SCOPED_TRACE(when);
    Session::AreaShot shot = session_->ShootArea(area);
    const platform::Image& after = session_->ReadArea(shot);
    const double perPixel =
        static_cast<double>(after.width()) / (area.right - area.left) * PerPixel(m);
    const std::optional<RECT> box = Changed(before, after);
    ASSERT_TRUE(box.has_value()) << "no head shows";
    const int width = box->right - box->left;
    const int height = box->bottom - box->top;
    std::ostringstream seen;
    seen << "the head shows " << width << " x " << height << " device pixels, for "
         << kHeadWidth * perPixel << " x " << kHeadHeight * perPixel;
    EXPECT_NEAR(width, kHeadWidth * perPixel, 3) << seen.str();
    EXPECT_NEAR(height, kHeadHeight * perPixel, 3) << seen.str();
    std::cout << GetParam().name << " " << when << ": " << seen.str() << "\n";
  }
  // The pupils with the pointer over the native window far left, the
  // desktop below right and between the eyes.
  void ExpectEyes(WindowId window, int m, const std::string& when) {
    SCOPED_TRACE(when);
    const POINT corner = HeadCorner(window);
    const HeadPlace head{static_cast<double>(corner.x), static_cast<double>(corner.y), PerPixel(m)};
    const RECT& first = Area(0);
    const RECT& last = Area(static_cast<int>(GetParam().monitors.size()) - 1);
    const struct {
      const char* where;
      POINT pointer;
    } places[] = {
        {"over the native window far left",
         {first.left + (first.right - first.left) / 50, (first.top + first.bottom) / 2}},
        {"over the desktop below right",
         {last.right - (last.right - last.left) / 25, last.bottom - (last.bottom - last.top) / 20}},
        {"between the eyes",
         {corner.x + static_cast<int>((137 + 0.5) * head.perPixel),
          corner.y + static_cast<int>((68 + 0.5) * head.perPixel)}},
    };
    for (const auto& place : places) {
      session_->MovePointer(place.pointer.x, place.pointer.y);
      const std::string seen = PupilsTowards(*session_, head, place.pointer);
      EXPECT_EQ(seen, "") << place.where;
      std::cout << GetParam().name << " " << when << ", " << place.where << ": "
                << (seen.empty() ? "right" : seen) << "\n";
    }
  }
  // Writes a settings file that puts the head's corner at `place` on
  // monitor `m`: twips from the primary monitor's corner, in the pixels of
  // the monitor the head stands on, as a double-click there stores them.
  void PlaceHead(const Companion& companion, POINT place, int m) const {
    const double p = PerPixel(m);
    companion.WriteSettings(
        "[Ferrowind Tobbelin]\r\nTop=" +
        std::to_string(std::lround((place.y - Area(0).top) / p * 15)) +
        "\r\nLeft=" + std::to_string(std::lround((place.x - Area(0).left) / p * 15)) + "\r\n");
  }
  // Starts the program, whose settings put the head's corner at `place` on
  // monitor `m`; checks it there; returns its window.
  WindowId StartAt(Companion& companion, POINT place, int m, const std::string& when) {
    session_->MovePointer(Area(m).right - 5, Area(m).bottom - 5);
    const RECT area = AreaAround(place, m);
    const platform::Image before = Bare(area);
    run_ = &companion.Start();
    const WindowId window = session_->WaitForX11Client("tobbelin");
    EXPECT_NE(window, 0u) << companion.Output();
    if (window == 0) return 0;
    const POINT corner = HeadCorner(window);
    EXPECT_NEAR(corner.x, place.x, 2) << when;
    EXPECT_NEAR(corner.y, place.y, 2) << when;
    // Its eyes drawn.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ExpectSize(area, before, m, when);
    ExpectEyes(window, m, when);
    return window;
  }

  // The desktop in `area` before any head stood there: shot the first
  // time, kept for the next start in the same place (KWin fades a closed
  // window out for a while).
  platform::Image Bare(const RECT& area) {
    const auto key = std::tuple(area.left, area.top, area.right, area.bottom);
    if (const auto kept = bare_.find(key); kept != bare_.end()) return kept->second;
    Session::AreaShot shot = session_->ShootArea(area);
    return bare_.emplace(key, session_->ReadArea(shot)).first->second;
  }

  std::unique_ptr<Session> session_;
  Child* run_ = nullptr;
  std::map<std::tuple<int, int, int, int>, platform::Image> bare_;
};

TEST_P(ScaleTest, TheHeadIsItsSizeAndItsEyesFollowThePointer) {
  const ScaleRow& row = GetParam();
  SessionOptions options{row.name, row.compositor, row.monitors, /*extensionEnabled=*/true};
  options.logicalLayout = row.logicalLayout;
  options.nativeXWayland = row.nativeXWayland;
  options.x11ScaledBySystem = row.x11ScaledBySystem;
  options.xsettings = row.compositor == Compositor::Gnome;
  session_ = std::make_unique<Session>(options);
  const platform::SIZE root = session_->RootSize();
  ASSERT_EQ(root.cx, row.root.cx) << "the session is not scaled as the row says";
  ASSERT_EQ(root.cy, row.root.cy) << "the session is not scaled as the row says";
  // On the first monitor, where the pointer is.
  session_->MovePointer(Area(0).left + 10, (Area(0).top + Area(0).bottom) / 2);
  session_->OpenNativeWindow(Area(0).left + (Area(0).right - Area(0).left) / 50,
                             (Area(0).top + Area(0).bottom) / 2, {kNativeColour}, /*band=*/true);

  for (std::size_t i = 0; i < row.starts.size(); ++i) {
    const Start& start = row.starts[i];
    const std::string when = "start " + std::to_string(i + 1) + " on monitor " +
                             std::to_string(start.monitor + 1) +
                             (start.xftDpi > 0 ? ", Xft.dpi " + std::to_string(start.xftDpi) : "");
    if (start.xftDpi >= 0) session_->SetXftDpi(start.xftDpi);
    Companion companion(session_->ClientEnvironment(), /*withBus=*/true);
    const POINT place = PlaceOn(start.monitor);
    PlaceHead(companion, place, start.monitor);
    WindowId window = StartAt(companion, place, start.monitor, when);
    // The next start's head comes up where no other stands.
    const auto gone = [&] {
      companion.StopAll();
      EXPECT_TRUE(WaitUntil([&] { return !session_->X11Shows(window); }, 5s));
    };
    if (window == 0 || start.dragTo < 0) {
      gone();
      continue;
    }

    // Dragged by the forehead onto another monitor: rebuilt for its scale
    // once it is let go, around its centre, which stays on that monitor.
    const int to = start.dragTo;
    const std::string draggedOnto = "dragged onto monitor " + std::to_string(to + 1);
    const double p = PerPixel(start.monitor);
    const POINT grip{place.x + static_cast<int>(137 * p), place.y + static_cast<int>(30 * p)};
    const auto rebuiltFrom = [&](POINT corner) {
      const POINT centre{corner.x + static_cast<int>(kWindowWidth * p / 2),
                         corner.y + static_cast<int>(kHeadHeight * p / 2)};
      return POINT{centre.x - static_cast<int>(kWindowWidth * PerPixel(to) / 2),
                   centre.y - static_cast<int>(kHeadHeight * PerPixel(to) / 2)};
    };
    const POINT target = PlaceOn(to);
    const RECT area = AreaAround(rebuiltFrom(target), to);
    const platform::Image before = Bare(area);
    const Session::Dragged dragged =
        session_->Drag(grip, {grip.x + target.x - place.x, grip.y + target.y - place.y});
    // Where the pointer went, as X11 told the program: a few pixels short
    // or beyond `target` now and then under load.
    const double f = session_->RootPerGlobal();
    const POINT letGo{
        place.x + static_cast<int>(std::lround((dragged.released.x - dragged.pressed.x) / f)),
        place.y + static_cast<int>(std::lround((dragged.released.y - dragged.pressed.y) / f))};
    const POINT rebuilt = rebuiltFrom(letGo);
    ASSERT_TRUE(WaitUntil([&] {
      const POINT now = HeadCorner(window);
      return std::abs(now.x - rebuilt.x) <= 2 && std::abs(now.y - rebuilt.y) <= 2;
    })) << "the head stands at "
        << HeadCorner(window).x << "," << HeadCorner(window).y << ", let go with its corner at "
        << letGo.x << "," << letGo.y;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ExpectSize(area, before, to, draggedOnto);
    ExpectEyes(window, to, draggedOnto);

    // A double-click there stores its place, and the next start comes back
    // to it, at that monitor's scale.
    const POINT stood = HeadCorner(window);
    session_->MovePointer(stood.x + static_cast<int>(137 * PerPixel(to)),
                          stood.y + static_cast<int>(68 * PerPixel(to)));
    session_->DoubleClick();
    ASSERT_EQ(run_->WaitExit(std::chrono::seconds(10)), 0) << companion.Output();
    ASSERT_TRUE(WaitUntil([&] { return !session_->X11Shows(window); }, 5s));
    window = StartAt(companion, stood, to, "started again on monitor " + std::to_string(to + 1));
    gone();
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, ScaleTest, ::testing::ValuesIn(InstalledRows()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::wayland
