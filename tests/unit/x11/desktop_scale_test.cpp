// The desktop's scale from what X11 desktops publish: Xft.dpi in the root
// window's resource database, else GDK_SCALE, else 1.
#include "platform/x11/desktop_scale.h"

#include <gtest/gtest.h>

namespace tobbelin::test {
namespace {

// The factor is dpi over 96, so 192, 144 and 120 give 2, 1.5 and 1.25. These values are exact in
// binary floating point, which lets EXPECT_EQ compare the doubles exactly.
TEST(DesktopScaleTest, FromXftDpiElseGdkScale) {
  const struct {
    const char* name;
    const char* resources;  // nullptr: the root window has none
    const char* gdkScale;   // nullptr: unset
    double scale;
  } cases[] = {
      {"nothing published", nullptr, nullptr, 1},
      {"xrdb's way of writing it", "Xft.dpi:\t192\n", nullptr, 2},
      {"among other resources, fractional",
       "Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", nullptr, 1.5},
      {"120 dpi, spaces and no line end", "  Xft.dpi :  120", nullptr, 1.25},
      {"a decimal figure", "Xft.dpi:\t192.0\n", nullptr, 2},
      {"a wildcard for the class", "Xft*dpi:\t192\n", nullptr, 2},
      {"the last of two", "Xft.dpi:\t96\nXft.dpi:\t192\n", nullptr, 2},
      {"Xft.dpi before GDK_SCALE", "Xft.dpi:\t96\n", "2", 1},
      {"GDK_SCALE without Xft.dpi", "Xcursor.size:\t24\n", "2", 2},
      {"GDK_SCALE with no resources at all", nullptr, "3", 3},
      {"another program's dpi is not ours", "Emacs.dpi:\t192\nXft.dpitype:\t2\n", nullptr, 1},
      {"not a number", "Xft.dpi:\tlarge\n", "x", 1},
      {"a figure with more after it", "Xft.dpi:\t192 dpi\n", nullptr, 1},
      {"zero or less", "Xft.dpi:\t0\n", "-2", 1},
      {"GDK_SCALE whole numbers only, as GTK reads it", nullptr, "1.5", 1},
  };
  // A parsed Xft.dpi wins over GDK_SCALE even when it is 96. A value with text after it, a value
  // of zero or less, or a fractional GDK_SCALE is not used, and when neither source is usable the
  // factor is 1.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::x11::DesktopScale(c.resources, c.gdkScale).factor(), c.scale) << c.name;
  }
}

}  // namespace
}  // namespace tobbelin::test
