// The shipped picture and icon: sizes, and the shape the window is cut to.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/drawing/icon.h"
#include "platform/drawing/image.h"

namespace tobbelin::test {
namespace {

constexpr int kWidth = 277;  // the 1x picture; at scale s each side is s times as long
constexpr int kHeight = 220;
constexpr platform::Colour kKey = 0x000000;  // see-through
struct Point {
  int x, y;
};
// The eye centres are the centres of these 1x pixels: (94.5, 68.5) and
// (180.5, 68.5) with pixel (x, y) covering x .. x + 1. At scale s they are
// at s times that: (189, 137) and (361, 137) at 2x, a corner of four pixels.
constexpr std::array<Point, 2> kEyes = {{{94, 68}, {180, 68}}};

std::size_t Index(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x);
}

// Labels 4-connected pieces of equal `solid` values; returns the count.
int Label(const std::vector<bool>& solid, int w, int h, bool value, std::vector<int>& label) {
  label.assign(solid.size(), -1);
  int count = 0;
  for (std::size_t start = 0; start < solid.size(); ++start) {
    if (solid[start] != value || label[start] >= 0) continue;
    std::queue<std::size_t> todo;
    todo.push(start);
    label[start] = count;
    while (!todo.empty()) {
      const std::size_t i = todo.front();
      todo.pop();
      const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
      const std::array<Point, 4> next = {{{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}};
      for (Point p : next) {
        if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) continue;
        const auto j = Index(p.x, p.y, w);
        if (solid[j] == value && label[j] < 0) {
          label[j] = count;
          todo.push(j);
        }
      }
    }
    ++count;
  }
  return count;
}

double Luma(platform::Colour c) {
  return 0.3 * platform::Red(c) + 0.59 * platform::Green(c) + 0.11 * platform::Blue(c);
}

// A shipped picture, decoded, with its dog pixels (those not of the key colour).
struct Shipped {
  std::string name;
  int scale;
  std::span<const std::uint8_t> bytes;
  platform::Image image;
  std::vector<bool> dog;

  int width() const { return image.width(); }
  int height() const { return image.height(); }
  bool Dog(int x, int y) const { return dog[Index(x, y, width())]; }
};

// Decoded once for all tests; null if the file does not decode.
const Shipped* Load(int scale) {
  static const std::array<std::optional<Shipped>, 2> pictures = [] {
    std::array<std::optional<Shipped>, 2> loaded;
    const std::array<std::span<const std::uint8_t>, 2> files = {assets::PictureBmp(),
                                                                assets::Picture2xBmp()};
    for (int i = 0; i < 2; ++i) {
      auto image = platform::DecodeBmp(files[static_cast<std::size_t>(i)]);
      if (!image) continue;
      Shipped p{std::to_string(i + 1) + "x", i + 1, files[static_cast<std::size_t>(i)], *image, {}};
      p.dog.resize(static_cast<std::size_t>(p.width()) * p.height());
      for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) p.dog[Index(x, y, p.width())] = image->at(x, y) != kKey;
      }
      loaded[static_cast<std::size_t>(i)] = std::move(p);
    }
    return loaded;
  }();
  const auto& p = pictures[static_cast<std::size_t>(scale - 1)];
  return p ? &*p : nullptr;
}

// The same checks for the picture and for its 2x rendering.
class Picture : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    p_ = Load(GetParam());
    ASSERT_NE(p_, nullptr) << "the picture does not decode as a 24-bit bitmap";
  }
  const Shipped* p_ = nullptr;
};

TEST_P(Picture, IsTheDeclaredSizeAndUncompressed) {
  const auto bytes = p_->bytes;
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[28], 24);  // bits a pixel
  EXPECT_EQ(bytes[30], 0);   // BI_RGB
  EXPECT_EQ(p_->width(), kWidth * p_->scale);
  EXPECT_EQ(p_->height(), kHeight * p_->scale);
  // Bottom-up: a positive height.
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), kHeight * p_->scale);
  EXPECT_EQ(bytes[25], 0);
}

TEST_P(Picture, DogIsOnePieceWithoutHolesAndEveryRowHasOneToThreeRuns) {
  const int w = p_->width(), h = p_->height();
  std::vector<int> label;
  const int dogPieces = Label(p_->dog, w, h, true, label);
  EXPECT_EQ(dogPieces, 1) << "the dog falls apart into pieces";

  const int backgroundPieces = Label(p_->dog, w, h, false, label);
  std::vector<bool> touchesBorder(static_cast<std::size_t>(backgroundPieces), false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int l = label[Index(x, y, w)];
      if (l >= 0 && (x == 0 || y == 0 || x == w - 1 || y == h - 1)) {
        touchesBorder[static_cast<std::size_t>(l)] = true;
      }
    }
  }
  EXPECT_EQ(std::count(touchesBorder.begin(), touchesBorder.end(), false), 0)
      << "see-through holes inside the dog";

  long dogPixels = 0, runs = 0;
  std::array<int, 4> rowsWith{};  // rows with 1, 2, 3 runs at [1..3]
  for (int y = 0; y < h; ++y) {
    int rowRuns = 0;
    for (int x = 0; x < w; ++x) {
      if (!p_->Dog(x, y)) continue;
      ++dogPixels;
      if (x == 0 || !p_->Dog(x - 1, y)) ++rowRuns;
    }
    EXPECT_GE(rowRuns, 1) << "row " << y;
    EXPECT_LE(rowRuns, 3) << "row " << y;
    runs += rowRuns;
    if (rowRuns >= 1 && rowRuns <= 3) ++rowsWith[static_cast<std::size_t>(rowRuns)];
  }
  const long seeThrough = static_cast<long>(w) * h - dogPixels;
  std::cout << "picture " << p_->name << ": " << dogPixels << " dog pixels, " << seeThrough
            << " see-through, " << runs << " runs; rows with 1/2/3 runs: " << rowsWith[1] << "/"
            << rowsWith[2] << "/" << rowsWith[3] << "\n";
  RecordProperty("dog_pixels", std::to_string(dogPixels));
  RecordProperty("see_through_pixels", std::to_string(seeThrough));
  RecordProperty("runs", std::to_string(runs));
  RecordProperty("rows_with_1_2_3_runs", std::to_string(rowsWith[1]) + "/" +
                                             std::to_string(rowsWith[2]) + "/" +
                                             std::to_string(rowsWith[3]));
}

TEST_P(Picture, HeadFillsTheFrameAsDrawn) {
  const int w = p_->width(), h = p_->height();
  bool rightEarAtTop = false, chinAtBottom = false, earAtLeft = false, rightEdgeClear = true;
  for (int x = w / 2; x < w; ++x) rightEarAtTop = rightEarAtTop || p_->Dog(x, 0);
  for (int x = 0; x < w; ++x) chinAtBottom = chinAtBottom || p_->Dog(x, h - 1);
  for (int y = 0; y < h; ++y) {
    earAtLeft = earAtLeft || p_->Dog(0, y);
    rightEdgeClear = rightEdgeClear && !p_->Dog(w - 1, y);
  }
  EXPECT_TRUE(rightEarAtTop);
  EXPECT_TRUE(chinAtBottom);
  EXPECT_TRUE(earAtLeft);
  EXPECT_TRUE(rightEdgeClear);
}

TEST_P(Picture, NothingSeeThroughNearTheEyes) {
  const int s = p_->scale;
  for (Point eye : kEyes) {
    const double cx = s * (eye.x + 0.5), cy = s * (eye.y + 0.5);
    for (int y = 0; y < p_->height(); ++y) {
      for (int x = 0; x < p_->width(); ++x) {
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= 48.0 * s) {
          ASSERT_TRUE(p_->Dog(x, y))
              << "see-through at " << x << "," << y << " near the eye at " << cx << "," << cy;
        }
      }
    }
  }
}

TEST_P(Picture, PupilsAreCentredOnTheEyeCentres) {
  const int s = p_->scale;
  for (Point eye : kEyes) {
    const double cx = s * (eye.x + 0.5), cy = s * (eye.y + 0.5);
    // The pixel whose top-left corner is nearest the centre, and the nearest
    // pixels wholly on each side of it.
    const int col = static_cast<int>(std::floor(cx)), row = static_cast<int>(std::floor(cy));
    const int left = static_cast<int>(std::ceil(cx - 0.5)) - 1;
    const int right = static_cast<int>(std::floor(cx - 0.5)) + 1;
    const int up = static_cast<int>(std::ceil(cy - 0.5)) - 1;
    const int down = static_cast<int>(std::floor(cy - 0.5)) + 1;
    ASSERT_LT(Luma(p_->image.at(col, row)), 30) << "no dark pupil at " << cx;
    // How far the dark pupil reaches along each axis before the iris starts.
    auto reach = [&](Point from, Point step) {
      int r = 0;
      while (r < 15 * s && Luma(p_->image.at(from.x + step.x * r, from.y + step.y * r)) < 30) ++r;
      return r;
    };
    const int toLeft = reach({left, row}, {-1, 0}), toRight = reach({right, row}, {1, 0});
    const int toTop = reach({col, up}, {0, -1}), toBottom = reach({col, down}, {0, 1});
    EXPECT_GE(toLeft, 3 * s) << "pupil too small at " << cx;
    EXPECT_LE(toLeft, 7 * s) << "pupil too large at " << cx;
    EXPECT_EQ(toLeft, toRight) << "pupil off centre sideways at " << cx;
    EXPECT_EQ(toTop, toBottom) << "pupil off centre upwards at " << cx;
  }
}

// Outline pixels are coloured by their dog samples only: mixing in the black
// background would make them darker than the coat just inside.
TEST_P(Picture, OutlineHasNoDarkFringe) {
  const int w = p_->width(), h = p_->height();
  // Steps to the nearest see-through pixel, through edges.
  std::vector<int> depth(p_->dog.size(), -1);
  std::queue<Point> todo;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (p_->Dog(x, y)) continue;
      depth[Index(x, y, w)] = 0;
      todo.push({x, y});
    }
  }
  while (!todo.empty()) {
    const Point p = todo.front();
    todo.pop();
    const std::array<Point, 4> next = {
        {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}}};
    for (Point n : next) {
      if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || depth[Index(n.x, n.y, w)] >= 0) continue;
      depth[Index(n.x, n.y, w)] = depth[Index(p.x, p.y, w)] + 1;
      todo.push(n);
    }
  }
  double edge = 0, inside = 0;
  int edgeCount = 0, insideCount = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int d = depth[Index(x, y, w)];
      const double luma = Luma(p_->image.at(x, y));
      if (d == 1) {
        edge += luma;
        ++edgeCount;
      } else if (d >= 2 && d <= 4) {
        inside += luma;
        ++insideCount;
      }
    }
  }
  ASSERT_GT(edgeCount, 0);
  ASSERT_GT(insideCount, 0);
  std::cout << "picture " << p_->name << ": mean luma " << edge / edgeCount << " on the outline, "
            << inside / insideCount << " 2 to 4 pixels inside\n";
  EXPECT_GE(edge / edgeCount, 0.9 * inside / insideCount);
}

INSTANTIATE_TEST_SUITE_P(Shipped, Picture, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "At" + std::to_string(param.param) + "x";
                         });

// How the 2x outline keeps to the 1x outline. Each 1x pixel is a 2 x 2 block
// of 2x pixels. Where the 1x pixel and its eight neighbours agree, the block
// is all of their value; only along the 1x outline may the 2x picture differ,
// so its edge lies within one 1x pixel of the 1x edge.
TEST(PictureAt2x, KeepsToThe1xOutlineAwayFromIt) {
  const Shipped* one = Load(1);
  const Shipped* two = Load(2);
  ASSERT_TRUE(one && two);
  ASSERT_EQ(two->width(), 2 * one->width());
  ASSERT_EQ(two->height(), 2 * one->height());
  long differing = 0, dog1x = 0, dog2x = 0;
  for (int y = 0; y < one->height(); ++y) {
    for (int x = 0; x < one->width(); ++x) {
      const bool value = one->Dog(x, y);
      dog1x += value;
      bool uniform = true;
      for (int j = std::max(0, y - 1); j <= std::min(one->height() - 1, y + 1); ++j) {
        for (int i = std::max(0, x - 1); i <= std::min(one->width() - 1, x + 1); ++i) {
          uniform = uniform && one->Dog(i, j) == value;
        }
      }
      for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
          const bool fine = two->Dog(2 * x + i, 2 * y + j);
          dog2x += fine;
          if (fine == value) continue;
          ++differing;
          EXPECT_FALSE(uniform) << "2x pixel " << 2 * x + i << "," << 2 * y + j
                                << " differs from the 1x pixel " << x << "," << y
                                << " away from the outline";
        }
      }
    }
  }
  std::cout << "2x pixels differing from their 1x pixel: " << differing << "; dog pixels " << dog2x
            << " at 2x, 4 x " << dog1x << " at 1x\n";
  // No bias along the outline either: the areas agree within 0.5 %.
  EXPECT_LE(std::abs(dog2x - 4 * dog1x), 4 * dog1x / 200);
}

// A 2x outline made by doubling the 1x pixels has every step two pixels
// long and every edge on a 1x pixel's border. A rendered one puts about half
// of its edges inside the 1x pixels, between the two halves of a block.
TEST(PictureAt2x, OutlineIsDrawnAtItsOwnResolution) {
  const Shipped* two = Load(2);
  ASSERT_TRUE(two);
  long insideBlocks = 0, onBlockBorders = 0;
  for (int y = 0; y < two->height(); ++y) {
    for (int x = 0; x < two->width(); ++x) {
      if (x + 1 < two->width() && two->Dog(x, y) != two->Dog(x + 1, y)) {
        ++(x % 2 == 0 ? insideBlocks : onBlockBorders);
      }
      if (y + 1 < two->height() && two->Dog(x, y) != two->Dog(x, y + 1)) {
        ++(y % 2 == 0 ? insideBlocks : onBlockBorders);
      }
    }
  }
  int sameRowPairs = 0;
  for (int y = 0; y < two->height(); y += 2) {
    bool same = true;
    for (int x = 0; x < two->width(); ++x) same = same && two->Dog(x, y) == two->Dog(x, y + 1);
    sameRowPairs += same;
  }
  const double share = static_cast<double>(insideBlocks) / (insideBlocks + onBlockBorders);
  std::cout << "2x outline: " << insideBlocks << " edges inside 1x pixels, " << onBlockBorders
            << " on their borders (" << share << "); " << sameRowPairs << " of "
            << two->height() / 2 << " row pairs alike\n";
  EXPECT_GE(share, 0.35);
}

TEST(Icon, HoldsA32By32SixteenColourImageAndA64By64OneWithAlpha) {
  const auto bytes = assets::IconIco();
  ASSERT_GE(bytes.size(), 6u + 2 * 16);
  EXPECT_EQ(bytes[4] | (bytes[5] << 8), 2);  // two images
  // The directory entries: width, height, colours, bits a pixel.
  EXPECT_EQ(bytes[6], 32);
  EXPECT_EQ(bytes[7], 32);
  EXPECT_EQ(bytes[8], 16);
  EXPECT_EQ(bytes[12], 4);
  EXPECT_EQ(bytes[22], 64);
  EXPECT_EQ(bytes[23], 64);
  EXPECT_EQ(bytes[24], 0);
  EXPECT_EQ(bytes[28], 32);

  const auto icons = platform::DecodeIco(bytes);
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].width, 32);
  EXPECT_EQ(icons[0].height, 32);
  EXPECT_EQ(icons[1].width, 64);
  EXPECT_EQ(icons[1].height, 64);
}

// Both images show the same eyes, the 64 x 64 one at twice the size.
class IconEyes : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const auto icons = platform::DecodeIco(assets::IconIco());
    ASSERT_EQ(icons.size(), 2u);
    image_ = icons[static_cast<std::size_t>(GetParam() - 1)];
    ASSERT_EQ(image_.width, 32 * GetParam());
  }
  std::uint32_t At(int x, int y) const { return image_.argb[Index(x, y, image_.width)]; }
  platform::IconImage image_;
};

TEST_P(IconEyes, ShowsTwoEyesAcrossTheMiddleRows) {
  const int s = GetParam(), size = image_.width;
  constexpr std::uint32_t kWhite = 0xFFFFFFFF, kBlue = 0xFF0000FF, kDarkBlue = 0xFF000080;
  // Per half of the icon: white, blue and dark blue pixels seen.
  std::array<std::array<int, 3>, 2> seen{};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint32_t p = At(x, y);
      if ((p >> 24) == 0) {
        EXPECT_EQ(p, 0u) << "see-through pixel with a colour at " << x << "," << y;
        continue;
      }
      EXPECT_TRUE(y >= 10 * s && y < 20 * s)
          << "opaque pixel outside the eye rows at " << x << "," << y;
      auto& half = seen[x < size / 2 ? 0 : 1];
      half[0] += p == kWhite;
      half[1] += p == kBlue;
      half[2] += p == kDarkBlue;
    }
  }
  for (int half = 0; half < 2; ++half) {
    EXPECT_GT(seen[half][0], 0) << "no white eyeball in half " << half;
    EXPECT_GT(seen[half][1], 0) << "no blue iris in half " << half;
    EXPECT_GT(seen[half][2], 0) << "no dark blue pupil in half " << half;
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, IconEyes, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Of" + std::to_string(32 * param.param) + "Pixels";
                         });

// The 64 x 64 eyes are drawn at that size: smooth, partly see-through edges,
// not the 32 x 32 pixels doubled; yet they cover what the small ones cover.
TEST(Icon, LargeImageIsDrawnAtItsOwnSize) {
  const auto icons = platform::DecodeIco(assets::IconIco());
  ASSERT_EQ(icons.size(), 2u);
  const platform::IconImage& small = icons[0];
  const platform::IconImage& large = icons[1];
  ASSERT_EQ(small.width, 32);
  ASSERT_EQ(large.width, 64);
  auto opaque = [&](int x, int y) { return (small.argb[Index(x, y, 32)] >> 24) != 0; };
  int partlySeeThrough = 0, mixedBlocks = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool uniform = true;
      for (int j = std::max(0, y - 1); j <= std::min(31, y + 1); ++j) {
        for (int i = std::max(0, x - 1); i <= std::min(31, x + 1); ++i) {
          uniform = uniform && opaque(i, j) == opaque(x, y);
        }
      }
      std::array<std::uint32_t, 4> block{};
      for (int k = 0; k < 4; ++k) {
        block[static_cast<std::size_t>(k)] = large.argb[Index(2 * x + k % 2, 2 * y + k / 2, 64)];
        const std::uint32_t alpha = block[static_cast<std::size_t>(k)] >> 24;
        partlySeeThrough += alpha > 0 && alpha < 255;
        if (uniform) {
          EXPECT_EQ(alpha, opaque(x, y) ? 255u : 0u)
              << "at " << 2 * x + k % 2 << "," << 2 * y + k / 2 << " of the 64 x 64 image";
        }
      }
      mixedBlocks += std::count(block.begin(), block.end(), block[0]) != 4;
    }
  }
  std::cout << "64 x 64 icon: " << partlySeeThrough << " partly see-through pixels, " << mixedBlocks
            << " of its 2 x 2 blocks not of one colour\n";
  EXPECT_GT(partlySeeThrough, 0) << "hard, jagged edges";
  EXPECT_GT(mixedBlocks, 100) << "looks like the 32 x 32 image with its pixels doubled";
}

}  // namespace
}  // namespace tobbelin::test
