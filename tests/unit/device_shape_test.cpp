// A window's shape in device pixels, from its shape in pixels of 1/96 inch
// and the picture it shows at that scale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/geometry/device_shape.h"
#include "tests/support/picture_rows.h"

namespace tobbelin::test {
namespace {

using platform::Colour;
using platform::DeviceScale;
using platform::Image;
using platform::Region;

constexpr Colour kKey = 0;

// Rows of characters: '.' the key colour, '#' the picture's own.
Image Picture(const std::vector<std::string>& rows) {
  return PictureFromRows(rows, kKey, 0x336699);
}

// A shape drawn the same way: '#' in, anything else out.
Region Shape(const std::vector<std::string>& rows) {
  Region region;
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    for (int x = 0; x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x) {
      if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') {
        region.Add(Region::Rect(x, y, x + 1, y + 1));
      }
    }
  }
  return region;
}

TEST(DeviceShape, AtScaleOneTheShapeAsItIs) {
  // Even where it holds see-through pixels: the program's shape rules.
  const Region shape = Shape({"###", "#.#"});
  EXPECT_EQ(platform::DeviceShape(shape, DeviceScale(), Picture({"...", "..."}), kKey), shape);
}

TEST(DeviceShape, ThePicturesOwnPixelsWithinOnePixelOfTheShape) {
  const struct {
    const char* name;
    double scale;
    std::vector<std::string> shape;    // pixels of 1/96 inch
    std::vector<std::string> picture;  // device pixels
    std::vector<std::string> device;   // the device shape
  } cases[] = {
      {"the picture's finer outline, not a staircase of 2-pixel steps",
       2,
       {"....", ".##.", ".##.", "...."},
       {"........", "...##...", "..####..", ".######.", ".######.", "..####..", "...##...",
        "........"},
       {"........", "...##...", "..####..", ".######.", ".######.", "..####..", "...##...",
        "........"}},
      {"see-through pixels of the picture stay see-through inside the shape",
       2,
       {"....", ".##.", ".##.", "...."},
       {"........", "..####..", "..#..#..", "..####..", "..####..", "..####..", "..####..",
        "........"},
       {"........", "..####..", "..#..#..", "..####..", "..####..", "..####..", "..####..",
        "........"}},
      {"the picture's pixels more than a pixel of 1/96 inch away are cut",
       2,
       {"#.....", "......", "......"},
       {"######..####", "##..........", "............", "..........##", "............",
        "............"},
       {"####........", "##..........", "............", "............", "............",
        "............"}},
      {"at 1.5 each device pixel goes by the pixel of 1/96 inch holding its centre",
       1.5,
       {"#...", "....", "...."},
       // Device columns (and rows) 0 to 5 have their centres in the pixels
       // 0, 1, 1, 2, 3, 3: those in pixels 0 and 1 are near enough.
       {"######", "######", "######", "######"},
       {"###...", "###...", "###...", "......"}},
  };
  for (const auto& c : cases) {
    const Region device =
        platform::DeviceShape(Shape(c.shape), DeviceScale::Of(c.scale), Picture(c.picture), kKey);
    EXPECT_EQ(device, Shape(c.device)) << c.name;
  }
}

TEST(DeviceShape, BeyondThePictureTheShapeScaled) {
  // A shape wider than the picture: there the shape alone decides.
  const Region shape = Shape({"###", "###"});
  const Region device =
      platform::DeviceShape(shape, DeviceScale::Of(2), Picture({"#.", ".#"}), kKey);
  EXPECT_EQ(device, Shape({"#.####", ".#####", "######", "######"}));
  EXPECT_TRUE(platform::DeviceShape(Region(), DeviceScale::Of(2), Picture({"##"}), kKey).Empty());
}

}  // namespace
}  // namespace tobbelin::test
