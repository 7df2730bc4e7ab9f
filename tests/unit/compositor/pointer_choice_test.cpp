// Under XWayland, which of the two tells where the pointer is: X11 while its
// position moves (over an X11 window, the head included), the helper when
// it pushes while X11's stands still (a native window, the desktop), X11
// when both come in one tick. Each case is a run of ticks.
#include "platform/compositor/pointer_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tobbelin::test {
namespace {

using platform::POINT;
using platform::compositor::PointerChoice;

struct Tick {
  std::optional<POINT> x11;
  std::optional<PointerChoice::HelperLook> helper;
  std::optional<POINT> want;
};

TEST(PointerChoiceTest, TheSourceThatMovedLastTellsAndX11WhenBothDid) {
  using X11 = POINT;
  using Helper = PointerChoice::HelperLook;
  struct Case {
    const char* what;
    std::vector<Tick> ticks;
  };
  const Case cases[] = {
      {"X11 alone (plain X11, or no helper yet)",
       {{X11{10, 20}, {}, POINT{10, 20}}, {X11{10, 20}, {}, POINT{10, 20}}}},
      {"the helper pushes while X11 stands still (GNOME: a native window)",
       {{X11{10, 20}, {}, POINT{10, 20}},
        {X11{10, 20}, Helper{{500, 600}, true}, POINT{500, 600}},
        {X11{10, 20}, Helper{{500, 600}, false}, POINT{500, 600}},
        {X11{10, 20}, Helper{{700, 600}, true}, POINT{700, 600}}}},
      {"X11 moves again (back over an X11 window): X11, and stays so",
       {{X11{10, 20}, {}, POINT{10, 20}},
        {X11{10, 20}, Helper{{500, 600}, true}, POINT{500, 600}},
        {X11{30, 20}, Helper{{500, 600}, false}, POINT{30, 20}},
        {X11{30, 20}, Helper{{500, 600}, false}, POINT{30, 20}}}},
      {"both in one tick: X11's, the exact one",
       {{X11{10, 20}, {}, POINT{10, 20}},
        {X11{956, 200}, Helper{{957, 200}, true}, POINT{956, 200}}}},
      {"a push after X11 stopped over the head wins",
       {{X11{10, 20}, {}, POINT{10, 20}},
        {X11{956, 200}, Helper{{957, 200}, true}, POINT{956, 200}},
        {X11{956, 200}, Helper{{957, 201}, true}, POINT{957, 201}}}},
      // A window mapped later under X11's stale position: XQueryPointer names
      // it (KWin), though the pointer is elsewhere; only moves count.
      {"X11 stands still over a window mapped since: the helper",
       {{X11{10, 20}, {}, POINT{10, 20}}, {X11{10, 20}, Helper{{900, 30}, true}, POINT{900, 30}}}},
      {"the helper gone: X11",
       {{X11{10, 20}, Helper{{500, 600}, true}, POINT{10, 20}},
        {X11{10, 20}, Helper{{500, 600}, true}, POINT{500, 600}},
        {X11{10, 20}, {}, POINT{10, 20}}}},
      {"X11 unreachable: the helper",
       {{{}, Helper{{500, 600}, false}, POINT{500, 600}}, {{}, {}, std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointerChoice choice;
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "tick " << i);
      const Tick& t = c.ticks[i];
      const std::optional<POINT> got = choice.Choose(t.x11, t.helper);
      ASSERT_EQ(got.has_value(), t.want.has_value());
      if (t.want) {
        EXPECT_EQ(got->x, t.want->x);
        EXPECT_EQ(got->y, t.want->y);
      }
    }
  }
}

}  // namespace
}  // namespace tobbelin::test
