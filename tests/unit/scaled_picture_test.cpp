// The picture for a screen's scale: which rendering it comes from, and how
// resampling keeps the see-through colour out of the picture's own pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/geometry/scaled_picture.h"
#include "tests/support/picture_rows.h"

namespace tobbelin::test {
namespace {

using platform::Colour;
using platform::DeviceScale;
using platform::Image;
using platform::Rendering;

constexpr Colour kKey = 0;
constexpr Colour kWhite = 0xFFFFFF;

// Rows of characters: '.' the key colour, '#' white.
Image Picture(const std::vector<std::string>& rows) {
  return PictureFromRows(rows, kKey, kWhite);
}

std::vector<std::string> Rows(const Image& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x) {
      const Colour c = image.at(x, y);
      row += c == kKey ? '.' : c == kWhite ? '#' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(PictureAtScale, TheRenderingForTheScaleOrTheNearestAboveResampled) {
  // One colour each, so a resampled picture shows where it came from.
  const Image one(4, 2, 0x0000AA);
  const Image two(8, 4, 0x00BB00);
  const Rendering both[] = {{1, &one}, {2, &two}};
  const Rendering onlyOne[] = {{1, &one}};
  const struct {
    const char* name;
    std::vector<Rendering> renderings;
    double scale;
    int width;
    int height;
    Colour from;
  } cases[] = {
      {"1 as rendered", {both[0], both[1]}, 1, 4, 2, 0x0000AA},
      {"2 as rendered", {both[1], both[0]}, 2, 8, 4, 0x00BB00},
      {"1.5 from 2", {both[0], both[1]}, 1.5, 6, 3, 0x00BB00},
      {"1.25 from 2", {both[1], both[0]}, 1.25, 5, 3, 0x00BB00},
      {"3 from the largest", {both[0], both[1]}, 3, 12, 6, 0x00BB00},
      {"2 from 1 when that is all", {onlyOne[0]}, 2, 8, 4, 0x0000AA},
  };
  for (const auto& c : cases) {
    const Image picture =
        platform::PictureAtScale(c.renderings, DeviceScale::Of(c.scale), c.width, c.height);
    EXPECT_EQ(picture, Image(c.width, c.height, c.from)) << c.name;
  }
  EXPECT_EQ(platform::PictureAtScale({}, DeviceScale::Of(2), 8, 4), Image()) << "none";
}

TEST(PictureAtScale, TheRenderingForTheScaleComesAsItIs) {
  Image two = Picture({"..##", ".###", "####", "..#."});
  two.set(2, 0, 0x123456);
  const Image one = Picture({".#", "##"});
  const Rendering renderings[] = {{1, &one}, {2, &two}};
  EXPECT_EQ(platform::PictureAtScale(renderings, DeviceScale::Of(2), 4, 4), two);
  EXPECT_EQ(platform::PictureAtScale(renderings, DeviceScale(), 2, 2), one);
}

TEST(ResampleKeyed, PixelsHalfCoveredOrMoreAreThePicturesInItsOwnColours) {
  // A white square of 4 x 4 pixels at 2x, down to 1.5x: each new pixel spans
  // 4/3 of the old ones, so the square's edge cuts the outer ring in half.
  const Image square = Picture({
      "........",
      "........",
      "..####..",
      "..####..",
      "..####..",
      "..####..",
      "........",
      "........",
  });
  const Image scaled = platform::ResampleKeyed(square, 2, 1.5, 6, 6, kKey);
  // Every pixel of the square white: the see-through black bled into none.
  EXPECT_EQ(Rows(scaled), (std::vector<std::string>{
                              "......",
                              "..##..",
                              ".####.",
                              ".####.",
                              "..##..",
                              "......",
                          }));
  // Up as well: each old pixel becomes 3 x 3 new ones.
  const Image up = platform::ResampleKeyed(Picture({"#.", ".#"}), 1, 3, 6, 6, kKey);
  EXPECT_EQ(Rows(up), (std::vector<std::string>{
                          "###...",
                          "###...",
                          "###...",
                          "...###",
                          "...###",
                          "...###",
                      }));
}

TEST(ResampleKeyed, APixelOfThePictureNeverTurnsIntoTheKeyColour) {
  // Three nearly black colours and the key: their mean rounds to black.
  Image dark(2, 2, kKey);
  dark.set(0, 0, platform::Rgb(1, 0, 0));
  dark.set(1, 0, platform::Rgb(0, 1, 0));
  dark.set(0, 1, platform::Rgb(0, 0, 1));
  const Image scaled = platform::ResampleKeyed(dark, 2, 1, 1, 1, kKey);
  ASSERT_EQ(scaled.width(), 1);
  EXPECT_NE(scaled.at(0, 0), kKey);
}

}  // namespace
}  // namespace tobbelin::test
