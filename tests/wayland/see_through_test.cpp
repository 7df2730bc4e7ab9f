// Under XWayland the see-through parts round the head show what is behind
// them, live: a window that was there, the same window in a new colour, the
// bare desktop once it goes, a window opened after the head. The head's own
// pixels are the picture's.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <string>

#include "tests/fixture/companion.h"
#include "tests/fixture/wait.h"
#include "tests/wayland/session.h"
#include "tests/x11/picture.h"

namespace tobbelin::test::wayland {
namespace {

using namespace std::chrono_literals;

// What a see-through pixel at (x, y) of the screen must show.
using Behind = std::function<platform::Colour(int x, int y)>;

Behind Flat(platform::Colour colour) {
  return [colour](int /*x*/, int /*y*/) { return colour; };
}

// Takes screenshots until every pixel of the head's rectangle at `corner`
// is right: outside the outline what `behind` says, inside it the picture's
// own pixel (but under the eyes, which the program draws), or 3 s have
// passed. Empty when they were; else what was wrong in the last one.
std::string SeenThrough(Session& session, platform::POINT corner, const Behind& behind,
                        const std::string& shot) {
  const platform::Image& picture = x11::Picture();
  const platform::Image shape = x11::ExpectedShape();
  std::ostringstream seen;
  const auto right = [&] {
    const platform::Image screen = session.Screenshot(shot);
    int wrongOutside = 0;
    int wrongInside = 0;
    seen.str("");
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const int sx = corner.x + x;
        const int sy = corner.y + y;
        const platform::Colour got = screen.at(sx, sy);
        const bool solid = shape.at(x, y) != 0;
        if (solid && x11::UnderAnEye(x, y)) continue;
        const platform::Colour want = solid ? picture.at(x, y) : behind(sx, sy);
        if (got == want) continue;
        if (wrongOutside + wrongInside == 0) {
          seen << " first at " << x << "," << y << " of the head: " << std::hex << got
               << " instead of " << want << std::dec << ";";
        }
        ++(solid ? wrongInside : wrongOutside);
      }
    }
    seen << " " << wrongOutside << " see-through and " << wrongInside
         << " head pixels wrong (screenshot " << shot << ")";
    return wrongOutside + wrongInside == 0;
  };
  if (WaitUntil(right, 3s)) return {};
  return seen.str();
}

class SeeThroughTest : public ::testing::TestWithParam<Desk> {};

TEST_P(SeeThroughTest, TheSeeThroughPartsShowWhatIsBehindThemLive) {
  const Desk desk = GetParam();
  Session session({std::string(desk.name) + "-see-through", desk.compositor, {{1280, 800}}});
  const platform::Image bare = session.Screenshot("bare");
  constexpr platform::Colour kBefore = platform::Rgb(0, 160, 255);
  constexpr platform::Colour kChanged = platform::Rgb(255, 200, 0);
  const pid_t before = session.OpenNativeWindow(100, 100, {kBefore, kChanged});

  Companion companion(session.ClientEnvironment(), /*withBus=*/true);
  companion.PlaceAt(500, 300);
  Child& run = companion.Start();
  const WindowId window = session.WaitForX11Client("tobbelin");
  ASSERT_NE(window, 0u) << companion.Output();
  const platform::POINT corner = session.X11Position(window);
  ASSERT_EQ(corner.x, 500);
  ASSERT_EQ(corner.y, 300);

  EXPECT_EQ(SeenThrough(session, corner, Flat(kBefore), "window-before"), "");
  ::kill(before, SIGUSR1);
  EXPECT_EQ(SeenThrough(session, corner, Flat(kChanged), "window-changed"), "");
  ::kill(before, SIGTERM);
  EXPECT_EQ(SeenThrough(
                session, corner, [&](int x, int y) { return bare.at(x, y); }, "bare-desktop"),
            "");
  session.OpenNativeWindow(100, 100);
  EXPECT_EQ(SeenThrough(session, corner, Flat(kNativeColour), "window-after"), "");
  EXPECT_TRUE(run.Running()) << companion.Output();
}

INSTANTIATE_TEST_SUITE_P(Desktops, SeeThroughTest,
                         ::testing::Values(Desk{"gnome", Compositor::Gnome},
                                           Desk{"kwin", Compositor::Kwin}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::wayland
