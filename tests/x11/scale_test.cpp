// On screens of more than 96 dpi, as X11 desktops publish it (Xft.dpi in the
// root window's resources, loaded with xrdb before the start, or GDK_SCALE):
// the head as large as at 96 dpi, cut to the outline of the picture drawn for
// that density, its pupils turning at the screen's resolution, and a
// double-click storing the position in twips of the same inch; and a position
// saved at one density (after a drag there) comes back at another in the
// same place in inches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "tests/fixture/wait.h"
#include "tests/x11/desktop.h"
#include "tests/x11/picture.h"
#include "tests/x11/shown_head.h"
#include "watcher/eye_maths.h"

namespace tobbelin::test::x11 {
namespace {

struct Density {
  const char* name;
  const char* resources;             // loaded with xrdb; nullptr: none
  std::vector<std::string> wrapper;  // what the program is started under
  double scale;
  int width;  // the window, device pixels
  int height;
  int left;               // the first start's place on a screen 1920 pixels wide
  const char* leftTwips;  // what a double-click there stores
};

void PrintTo(const Density& d, std::ostream* out) {
  *out << d.name;
}

class ScaleTest : public ::testing::TestWithParam<Density> {
 protected:
  // Whether a pixel of the window lies under one of the painted eyes.
  bool UnderAnEye(int x, int y) const {
    const double s = GetParam().scale;
    for (const platform::POINT eye : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
      if (std::hypot(x + 0.5 - s * (eye.x + 0.5), y + 0.5 - s * (eye.y + 0.5)) <=
          s * (watcher::kEyeballRadius + 1)) {
        return true;
      }
    }
    return false;
  }
};

TEST_P(ScaleTest, TheHeadAtTheScreensDensity) {
  const Density& d = GetParam();
  const double s = d.scale;
  Desktop desktop;
  if (d.resources != nullptr) desktop.LoadResources(d.resources);
  Companion companion(desktop.ClientEnvironment());
  Child& program = companion.Start(d.wrapper);
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);

  // The size of the head at 96 dpi, in this screen's pixels, at the top centre.
  const platform::RECT rect = desktop.Rectangle(window);
  EXPECT_EQ(rect.right - rect.left, d.width);
  EXPECT_EQ(rect.bottom - rect.top, d.height);
  const platform::POINT at = desktop.Position(window);
  EXPECT_EQ(at.x, d.left);
  EXPECT_EQ(at.y, 0);

  // Cut to its own outline: inside it the head's pixels, never the
  // see-through black; outside it the desktop.
  const platform::Image shape = desktop.Shape(window, ShapeKind::Bounding);
  EXPECT_EQ(desktop.Shape(window, ShapeKind::Input), shape) << "clicks go elsewhere than drawn";
  const platform::Image shot = desktop.Screenshot(at.x, at.y, d.width, d.height);
  int black = 0;
  int desktopInside = 0;
  int headOutside = 0;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const platform::Colour c = shot.at(x, y);
      if (shape.at(x, y) == 0) {
        headOutside += c != kDesktopColour;
      } else if (!UnderAnEye(x, y)) {
        black += c == 0;
        desktopInside += c == kDesktopColour;
      }
    }
  }
  EXPECT_EQ(black, 0) << "see-through black inside the outline";
  EXPECT_EQ(desktopInside, 0);
  EXPECT_EQ(headOutside, 0);
  if (s == 2) {
    // The picture rendered for 192 dpi, pixel for pixel, and its outline.
    const platform::Image twice = *platform::DecodeBmp(assets::Picture2xBmp());
    int wrong = 0;
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width; ++x) {
        const bool in = twice.at(x, y) != twice.at(0, 0);
        wrong += (shape.at(x, y) != 0) != in;
        if (in && !UnderAnEye(x, y)) wrong += shot.at(x, y) != twice.at(x, y);
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels other than the 2x picture's";
  }

  // Both pupils 4 pixels of 1/96 inch towards the pointer: 4 s here.
  desktop.MovePointer(at.x - 300, at.y + static_cast<int>(s * 68.5));
  for (const platform::POINT centre : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
    const platform::POINT eye{at.x + static_cast<int>(s * (centre.x + 0.5)),
                              at.y + static_cast<int>(s * (centre.y + 0.5))};
    Offset seen{};
    const auto turned = [&] {
      seen = PupilOffset(desktop, eye, static_cast<int>(s * 8));
      return seen.x < -4 * s + 1.5 && seen.x > -4 * s - 1.5 && std::abs(seen.y) < 1.5;
    };
    EXPECT_TRUE(WaitUntil(turned, std::chrono::seconds(2)))
        << "eye at " << centre.x << ": pupil seen at " << seen.x << "," << seen.y;
  }

  // A double-click stores the place in twips: 15 / s to a pixel here.
  desktop.MovePointer(at.x + static_cast<int>(s * 138), at.y + static_cast<int>(s * 125));
  desktop.DoubleClick();
  EXPECT_EQ(program.WaitExit(kEndsWithin), 0);
  EXPECT_EQ(companion.Settings(),
            std::string("[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=") + d.leftTwips + "\r\n");
}

// On a 1920-pixel screen of 28800 / s twips the head's left edge goes to half
// of that less 2077 twips, in pixels of 15 / s twips.
INSTANTIATE_TEST_SUITE_P(
    Densities, ScaleTest,
    ::testing::Values(
        // 7200 - 2077 = 5123 twips, / 7.5 = 683.07: stored as 683 x 7.5.
        Density{"xft_dpi_192", "Xft.dpi: 192\n", {}, 2, 554, 440, 683, "5122.5"},
        // 9600 - 2077 = 7523 twips, / 10 = 752.3.
        Density{"xft_dpi_144", "Xft.dpi: 144\n", {}, 1.5, 416, 330, 752, "7520"},
        Density{
            "gdk_scale_2", nullptr, {"/usr/bin/env", "GDK_SCALE=2"}, 2, 554, 440, 683, "5122.5"}),
    [](const auto& param) { return std::string(param.param.name); });

// A position means the same place in inches on any screen: saved at one
// density (after a drag there, in that screen's pixels), it comes back at
// another where the same number of twips puts it.
struct Move {
  const char* name;
  const char* before;  // Xft.dpi for the start that saves
  double scale;        // its scale
  platform::POINT saved;
  platform::POINT travel;  // the drag, device pixels
  const char* after;       // Xft.dpi for the next start
  platform::POINT back;    // where that start puts the window
};

void PrintTo(const Move& move, std::ostream* out) {
  *out << move.name;
}

class DensityChangeTest : public ::testing::TestWithParam<Move> {};

TEST_P(DensityChangeTest, ASavedPositionComesBackAtTheSamePlaceInInches) {
  const Move& m = GetParam();
  Desktop desktop;
  desktop.LoadResources(m.before);
  Companion companion(desktop.ClientEnvironment());
  companion.WriteSettings("[Ferrowind Tobbelin]\r\nTop=3000\r\nLeft=4500\r\n");  // 2.08", 3.13"
  Child& first = companion.Start();
  WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  const auto comesTo = [&](platform::POINT want) {
    platform::POINT at{};
    const bool there = WaitUntil([&] {
      at = desktop.Position(window);
      return at.x == want.x && at.y == want.y;
    });
    return there ? ::testing::AssertionSuccess()
                 : ::testing::AssertionFailure()
                       << "at " << at.x << "," << at.y << ", not " << want.x << "," << want.y;
  };
  ASSERT_TRUE(comesTo(m.saved));
  // Held by the left eye, at the screen's scale.
  const platform::POINT eye{static_cast<int>(m.scale * 94), static_cast<int>(m.scale * 68)};
  desktop.Drag(m.saved.x + eye.x, m.saved.y + eye.y, m.travel.x, m.travel.y);
  const platform::POINT moved{m.saved.x + m.travel.x, m.saved.y + m.travel.y};
  ASSERT_TRUE(comesTo(moved)) << "the drag at scale " << m.scale;
  desktop.MovePointer(moved.x + eye.x, moved.y + eye.y);
  desktop.DoubleClick();
  EXPECT_EQ(first.WaitExit(kEndsWithin), 0);
  // (400, 260) pixels of 1/96 inch, wherever it was saved.
  EXPECT_EQ(companion.Settings(), "[Ferrowind Tobbelin]\r\nTop=3900\r\nLeft=6000\r\n");

  desktop.LoadResources(m.after);
  companion.Start();
  window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(comesTo(m.back));
}

INSTANTIATE_TEST_SUITE_P(Densities, DensityChangeTest,
                         ::testing::Values(Move{"saved_at_96_dpi_restored_at_192",
                                                "Xft.dpi: 96\n",
                                                1,
                                                {300, 200},
                                                {100, 60},
                                                "Xft.dpi: 192\n",
                                                {800, 520}},
                                           Move{"saved_at_192_dpi_restored_at_96",
                                                "Xft.dpi: 192\n",
                                                2,
                                                {600, 400},
                                                {200, 120},
                                                "Xft.dpi: 96\n",
                                                {400, 260}}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::x11
