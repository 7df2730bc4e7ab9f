// The shipped head at the scales of common screens (96 to 192 dpi): the
// picture shown, and the window's shape from the outline the program cuts in
// pixels of 1/96 inch. The shape must be the shown picture's own outline (no
// see-through black shown, nothing of the head cut off), one piece without
// holes, and the outline's pixels as light as the rendered ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <span>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/geometry/device_shape.h"
#include "platform/geometry/scaled_picture.h"

namespace tobbelin::test {
namespace {

using platform::Colour;
using platform::DeviceScale;
using platform::Image;
using platform::Region;

const Image& Shipped(int scale) {
  static const Image one = *platform::DecodeBmp(assets::PictureBmp());
  static const Image two = *platform::DecodeBmp(assets::Picture2xBmp());
  return scale == 1 ? one : two;
}

// What the program's scan gives: one rectangle per run of non-key pixels.
Region Outline(const Image& picture) {
  return platform::Outline(picture, picture.at(0, 0));
}

// Pieces of the picture's pixels in the shape (or, with false, out of it),
// joined through their edges; with `holes`, only those that do not reach the
// picture's border.
int Pieces(const Image& picture, const Region& shape, bool in, bool holes = false) {
  const int w = picture.width();
  const int h = picture.height();
  std::vector<bool> inside(static_cast<std::size_t>(w) * h, false);
  for (const platform::RECT& r : shape.Rectangles()) {
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, h); ++y) {
      for (int x = std::max(r.left, 0); x < std::min(r.right, w); ++x) {
        inside[static_cast<std::size_t>(y) * w + x] = true;
      }
    }
  }
  std::vector<bool> seen(inside.size(), false);
  int pieces = 0;
  for (int start = 0; start < w * h; ++start) {
    if (seen[static_cast<std::size_t>(start)] || inside[static_cast<std::size_t>(start)] != in) {
      continue;
    }
    bool border = false;
    std::queue<int> todo;
    todo.push(start);
    seen[static_cast<std::size_t>(start)] = true;
    while (!todo.empty()) {
      const int i = todo.front();
      todo.pop();
      const int x = i % w;
      const int y = i / w;
      border = border || x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        const int j = n[1] * w + n[0];
        if (seen[static_cast<std::size_t>(j)] || inside[static_cast<std::size_t>(j)] != in)
          continue;
        seen[static_cast<std::size_t>(j)] = true;
        todo.push(j);
      }
    }
    if (!holes || !border) ++pieces;
  }
  return pieces;
}

// The mean brightness of the head's pixels that touch the see-through part.
double OutlineBrightness(const Image& picture) {
  const Colour key = picture.at(0, 0);
  double sum = 0;
  int count = 0;
  for (int y = 1; y + 1 < picture.height(); ++y) {
    for (int x = 1; x + 1 < picture.width(); ++x) {
      const Colour c = picture.at(x, y);
      if (c == key) continue;
      if (picture.at(x - 1, y) != key && picture.at(x + 1, y) != key &&
          picture.at(x, y - 1) != key && picture.at(x, y + 1) != key) {
        continue;
      }
      sum += platform::Red(c) + platform::Green(c) + platform::Blue(c);
      ++count;
    }
  }
  return count == 0 ? 0 : sum / count;
}

class ScaledArt : public ::testing::TestWithParam<double> {};

TEST_P(ScaledArt, TheShapeIsTheShownPicturesOwnOutline) {
  const DeviceScale scale = DeviceScale::Of(GetParam());
  const Image& one = Shipped(1);
  const platform::Rendering renderings[] = {{1, &one}, {2, &Shipped(2)}};
  const Image picture = platform::PictureAtScale(renderings, scale, scale.ToDevice(one.width()),
                                                 scale.ToDevice(one.height()));
  ASSERT_EQ(picture.width(), scale.ToDevice(277));
  ASSERT_EQ(picture.height(), scale.ToDevice(220));
  const Colour key = picture.at(0, 0);
  ASSERT_EQ(key, one.at(0, 0));

  const Region shape = platform::DeviceShape(Outline(one), scale, picture, key);
  // Exactly the shown picture's pixels: none of them falls more than a pixel
  // of 1/96 inch outside the coarse outline, and no see-through black shows.
  EXPECT_EQ(shape, Outline(picture));
  EXPECT_EQ(Pieces(picture, shape, true), 1) << "specks beside the head";
  EXPECT_EQ(Pieces(picture, shape, false, true), 0) << "see-through holes in the head";
  // As much head as at 96 dpi, give or take a pixel's width round it.
  const double area = static_cast<double>(Outline(one).Area()) * scale.factor() * scale.factor();
  EXPECT_NEAR(static_cast<double>(shape.Area()), area, 0.02 * area);
  // The outline as light as the rendered one: mixed with the see-through
  // black (a dark fringe) it comes out a tenth darker or more.
  EXPECT_GT(OutlineBrightness(picture), 0.9 * OutlineBrightness(Shipped(2)));
}

INSTANTIATE_TEST_SUITE_P(Screens, ScaledArt, ::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0),
                         [](const auto& param) {
                           return "x" + std::to_string(static_cast<int>(param.param * 100));
                         });

}  // namespace
}  // namespace tobbelin::test
