// Device pixels and pixels of 1/96 inch: which scale a screen's dpi gives,
// and positions, lengths and drawing coordinates between the two.
#include <gtest/gtest.h>

#include <limits>

#include "platform/base/failure.h"
#include "platform/geometry/device_scale.h"

namespace tobbelin::test {
namespace {

using platform::DeviceScale;

TEST(DeviceScale, FromTheScreensDotsPerInch) {
  const struct {
    double dpi;
    double factor;
  } cases[] = {
      {96, 1},
      {120, 1.25},
      {144, 1.5},
      {168, 1.75},
      {192, 2},
      {288, 3},
      // A figure a little off is the nearest eighth: the picture as drawn.
      {98, 1},
      {101, 1},
      {106, 1.125},
      {191, 2},
      // Below 96 dpi is a font setting, not a screen; beyond 4 is no desktop.
      {72, 1},
      {0, 1},
      {-96, 1},
      {500, 4},
      {std::numeric_limits<double>::quiet_NaN(), 1},
      {std::numeric_limits<double>::infinity(), 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceScale::FromDpi(c.dpi).factor(), c.factor) << c.dpi << " dpi";
  }
  EXPECT_TRUE(DeviceScale().IsOne());
  EXPECT_FALSE(DeviceScale::Of(1.25).IsOne());
}

TEST(DeviceScale, PositionsAndLengthsToTheNearestPixel) {
  const struct {
    double factor;
    int pixels;
    int device;  // ToDevice(pixels)
    int back;    // ToPixels(device + 1): a device pixel further
  } cases[] = {
      {1, 822, 822, 823},   {2, 342, 684, 342},     // 685 / 2 = 342.5, ties to even
      {2, -10, -20, -10},   {1.5, 277, 416, 278},   // 415.5 -> 416, ties to even
      {1.5, 220, 330, 221}, {1.25, 277, 346, 278},  // 346.25 -> 346; 347 / 1.25 = 277.6
      {1.25, -3, -4, -2},   {1.75, 94, 164, 94},    // 164.5; 165 / 1.75 = 94.3
  };
  for (const auto& c : cases) {
    const DeviceScale scale = DeviceScale::Of(c.factor);
    EXPECT_EQ(scale.ToDevice(c.pixels), c.device) << c.factor << " x " << c.pixels;
    EXPECT_EQ(scale.ToPixels(c.device + 1), c.back) << c.factor << ": " << c.device + 1;
  }
}

TEST(DeviceScale, APositionThereAndBackIsWhereItWas) {
  for (const double factor : {1.0, 1.125, 1.25, 1.5, 1.75, 2.0, 3.0, 4.0}) {
    const DeviceScale scale = DeviceScale::Of(factor);
    for (int x = -5000; x <= 5000; ++x) {
      ASSERT_EQ(scale.ToPixels(scale.ToDevice(x)), x) << factor << " x " << x;
    }
  }
}

TEST(DeviceScale, BeyondThirtyTwoBitsFails) {
  EXPECT_THROW(DeviceScale::Of(2).ToDevice(1'500'000'000), platform::Failure);
  EXPECT_EQ(DeviceScale::Of(2).ToPixels(2'000'000'000), 1'000'000'000);
}

TEST(DeviceScale, DrawingCoordinatesNamePixelCentres) {
  // Pixel 94 of 1/96 inch covers 94 .. 95, its centre 94.5; at scale s that
  // is device s x 94.5, whose pixel-centre coordinate is s x 94.5 - 0.5.
  const struct {
    double factor;
    double pixels;
    double device;
  } cases[] = {
      {1, 94, 94},          {2, 94, 188.5}, {2, 68, 136.5},  {1.5, 94, 141.25},
      {1.25, 180, 225.125}, {2, 98, 196.5}, {2, -0.5, -0.5},  // the surface's edge stays
  };
  for (const auto& c : cases) {
    const DeviceScale scale = DeviceScale::Of(c.factor);
    EXPECT_DOUBLE_EQ(scale.DrawingToDevice(c.pixels), c.device) << c.factor << " x " << c.pixels;
    EXPECT_DOUBLE_EQ(scale.DrawingToPixels(c.device), c.pixels) << c.factor << ": " << c.device;
  }
}

TEST(DeviceScale, TwipsPerDevicePixel) {
  EXPECT_EQ(DeviceScale().TwipsPerDevicePixel(), 15);
  EXPECT_EQ(DeviceScale::Of(1.25).TwipsPerDevicePixel(), 12);
  EXPECT_EQ(DeviceScale::Of(1.5).TwipsPerDevicePixel(), 10);
  EXPECT_EQ(DeviceScale::Of(2).TwipsPerDevicePixel(), 7.5);
}

// A form's position in twips: to the nearest device pixel, and a position
// read back and set again lands on the same pixel at every scale; a half
// pixel goes to the even one.
TEST(DeviceScale, TwipsAndDevicePixels) {
  const struct {
    double factor;
    double twips;
    int device;
  } cases[] = {
      {1, 1410, 94},     {1, 1417, 94},     {1, 1418, 95},    {1.25, 1410, 118},
      {1.5, 1410, 141},  {2, 1410, 188},    {2, 1413.7, 188}, {2, 1413.76, 189},
      {2, 1413.75, 188}, {2, 1421.25, 190}, {2, -7.5, -1},    {1, -1e6, -66667},
  };
  for (const auto& c : cases) {
    const DeviceScale scale = DeviceScale::Of(c.factor);
    EXPECT_EQ(scale.TwipsToDevice(c.twips), c.device) << c.factor << " x " << c.twips;
    EXPECT_EQ(scale.TwipsToDevice(scale.DeviceToTwips(c.device)), c.device) << c.factor;
  }
  EXPECT_THROW(DeviceScale::Of(2).TwipsToDevice(1e11), platform::Failure);
}

}  // namespace
}  // namespace tobbelin::test
