// A window's drawing surface: which image a figure goes into, how its edges
// blend, and the rectangle reported as changed.
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using platform::Canvas;
using platform::Colour;
using platform::Image;
using platform::RECT;
using Layer = platform::Canvas::Layer;

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kFill = 0x000000;
constexpr Colour kRim = 0x0000FF;

bool Inside(int x, int y, const RECT& r) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The pixels where two images of one size differ, and whether all lie in `r`.
int DifferingOutside(const Image& a, const Image& b, const RECT& r) {
  int outside = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.at(x, y) != b.at(x, y) && !Inside(x, y, r)) ++outside;
    }
  }
  return outside;
}

TEST(Canvas, StartsAsThePictureOnTheBackgroundWithNothingToShow) {
  Image picture(3, 2, 0x123456);
  Canvas canvas(5, 4, kWhite, &picture);
  EXPECT_EQ(canvas.kept().at(2, 1), 0x123456u);
  EXPECT_EQ(canvas.kept().at(3, 1), kWhite);
  EXPECT_EQ(canvas.kept().at(0, 2), kWhite);
  EXPECT_EQ(canvas.shown(), canvas.kept());
  EXPECT_FALSE(canvas.TakeChanged().has_value());
  canvas.ChangeAll();
  const auto all = canvas.TakeChanged();
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->right - all->left, 5);
  EXPECT_EQ(all->bottom - all->top, 4);

  // A picture larger than the window is cut off at the right and the bottom.
  Image large(8, 8, 0x654321);
  Canvas small(5, 4, kWhite, &large);
  EXPECT_EQ(small.width(), 5);
  EXPECT_EQ(small.height(), 4);
  EXPECT_EQ(small.kept().at(4, 3), 0x654321u);
}

TEST(Canvas, AFigureOnTheShownImageReportsEveryPixelItChangedAndNoMore) {
  Canvas canvas(60, 40, kWhite);
  canvas.Circle(Layer::Shown, 10.4, 12, 5, kFill, kRim);
  canvas.Circle(Layer::Shown, 45, 30.5, 3, kFill, kRim);
  EXPECT_EQ(canvas.kept(), Canvas(60, 40, kWhite).kept());  // the kept image is untouched
  const auto changed = canvas.TakeChanged();
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(DifferingOutside(canvas.shown(), canvas.kept(), *changed), 0);
  EXPECT_TRUE(Inside(10, 12, *changed) && Inside(45, 30, *changed));  // both figures
  EXPECT_LT((changed->right - changed->left) * (changed->bottom - changed->top), 60 * 40);
  EXPECT_FALSE(canvas.TakeChanged().has_value()) << "reported once";

  // Partly off the canvas: the rectangle stays on it.
  canvas.Circle(Layer::Shown, 58, -1, 4, kFill, kRim);
  const auto edge = canvas.TakeChanged();
  ASSERT_TRUE(edge.has_value());
  EXPECT_GE(edge->top, 0);
  EXPECT_LE(edge->right, 60);
  // Wholly off it: nothing changed.
  const Image before = canvas.shown();
  canvas.Circle(Layer::Shown, -50, 20, 4, kFill, kRim);
  EXPECT_FALSE(canvas.TakeChanged().has_value());
  EXPECT_EQ(canvas.shown(), before);
}

TEST(Canvas, EdgesBlendOverWhatTheEventDrewButNotOverEarlierEvents) {
  Canvas canvas(30, 30, kWhite);
  canvas.BeginEvent();
  canvas.Circle(Layer::Shown, 15.3, 15, 6, kFill, kRim);
  const Image once = canvas.shown();

  // The same figure in the next event: the edges blend over the kept image
  // again, so nothing piles up.
  for (int event = 0; event < 3; ++event) {
    canvas.BeginEvent();
    canvas.Circle(Layer::Shown, 15.3, 15, 6, kFill, kRim);
  }
  EXPECT_EQ(canvas.shown(), once);

  // Twice in one event: the second blends over the first, as a pupil over
  // its eyeball; the partly covered edge pixels come out stronger.
  canvas.Circle(Layer::Shown, 15.3, 15, 6, kFill, kRim);
  int stronger = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      if (canvas.shown().at(x, y) != once.at(x, y)) ++stronger;
    }
  }
  EXPECT_GT(stronger, 0);
  EXPECT_EQ(canvas.shown().at(15, 15), kFill);
}

TEST(Canvas, AFigureOnTheKeptImageIsShownWhole) {
  Canvas canvas(20, 10, kWhite);
  canvas.Circle(Layer::Shown, 3, 3, 2, kFill, kRim);
  static_cast<void>(canvas.TakeChanged());
  canvas.Circle(Layer::Kept, 15, 5, 3, kFill, kRim);
  EXPECT_EQ(canvas.kept().at(15, 5), kFill);
  // What was drawn on the shown image alone is gone: it shows the kept one.
  EXPECT_EQ(canvas.shown(), canvas.kept());
  EXPECT_EQ(canvas.kept().at(3, 3), kWhite);
  const auto changed = canvas.TakeChanged();
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->right - changed->left, 20);
  EXPECT_EQ(changed->bottom - changed->top, 10);
}

TEST(Canvas, APixelIsReadFromEitherImageAndNothingOutside) {
  Canvas canvas(20, 10, kWhite);
  canvas.Circle(Layer::Shown, 10, 5, 3, kFill, kRim);
  EXPECT_EQ(canvas.Pixel(Layer::Shown, 10, 5), kFill);
  EXPECT_EQ(canvas.Pixel(Layer::Kept, 10, 5), kWhite);
  // A point names the pixel that holds it.
  EXPECT_EQ(canvas.Pixel(Layer::Shown, 10.9, 5.99), kFill);
  EXPECT_EQ(canvas.Pixel(Layer::Shown, 19.5, 9.5), kWhite);
  for (const auto& [x, y] :
       {std::pair{-0.5, 0.0}, {20.0, 0.0}, {0.0, 10.0}, {1e300, 0.0}, {0.0, std::nan("")}}) {
    EXPECT_FALSE(canvas.Pixel(Layer::Kept, x, y).has_value()) << x << ", " << y;
  }
}

}  // namespace
