// A window's drawing surface: which image a figure goes into, how its edges
// blend, and the rectangle reported as changed.
#include "platform/drawing/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tobbelin::test {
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

// The smallest rectangle that holds every pixel where two images differ.
std::optional<RECT> Differing(const Image& a, const Image& b) {
  std::optional<RECT> box;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      if (!box) box = RECT{x, y, x + 1, y + 1};
      box = RECT{std::min(box->left, x), std::min(box->top, y), std::max(box->right, x + 1),
                 std::max(box->bottom, y + 1)};
    }
  }
  return box;
}

// The plain drawing the canvas must match: every circle worked out pixel by
// pixel where it lies; on the shown image an edge blends over what the event
// drew already, else over the kept image.
struct PlainSurface {
  Image kept;
  Image shown;
  std::vector<bool> drawn;
  PlainSurface(int width, int height, Colour background)
      : kept(width, height, background), shown(kept), drawn(kept.pixels().size()) {}
  void BeginEvent() { drawn.assign(drawn.size(), false); }
  void Circle(Layer layer, double cx, double cy, double radius, Colour fill, Colour rim) {
    if (layer == Layer::Kept) {
      platform::FillCircle(kept, cx, cy, radius, fill, rim,
                           [this](int x, int y) { return kept.at(x, y); });
      shown = kept;
      return;
    }
    platform::FillCircle(shown, cx, cy, radius, fill, rim, [this](int x, int y) {
      const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.width()) +
                     static_cast<std::size_t>(x);
      const bool before = drawn[i];
      drawn[i] = true;
      return before ? shown.at(x, y) : kept.at(x, y);
    });
  }
};

struct Figure {
  Layer layer;
  double cx, cy, radius;
  Colour fill, rim;
};

TEST(Canvas, DrawsThePixelsOfThePlainDrawingAndReportsExactlyWhatChanged) {
  // Events as a window draws them: the same circles again, circles moved by
  // fractions and by whole pixels (the same fractions elsewhere), more
  // fractions than are kept at once, circles over the canvas's edges, too
  // large to keep, and on the kept image.
  const std::vector<std::vector<Figure>> events = {
      {{Layer::Shown, 20, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 22.4, 12.7, 5, kFill, kRim}},
      {{Layer::Shown, 20, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 22.4, 12.7, 5, kFill, kRim}},
      {{Layer::Shown, 20, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 22.4, 16.25, 5, kFill, kRim}},
      {{Layer::Shown, 20, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 17.1, 16.25, 5, kFill, kRim}},
      {{Layer::Shown, 41, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 38.4, 15.7, 5, kFill, kRim}},
      {{Layer::Shown, 0.5, 0.25, 0.4, kFill, kRim},
       {Layer::Shown, 0.7, 0.25, 1, kFill, kRim},
       {Layer::Shown, 1.7, 1.25, 1, 0x00FF00, kRim},
       {Layer::Shown, 58.3, 38.9, 3.5, kFill, kRim},
       {Layer::Shown, -2.6, 20.1, 4, kFill, kRim},
       {Layer::Shown, 30.125, -3.5, 6.25, 0x123456, kRim},
       {Layer::Shown, 30.1, 20.3, 2, kFill, kRim},
       {Layer::Shown, 30.2, 20.4, 2, kFill, kRim},
       {Layer::Shown, 30.3, 20.5, 2, kFill, kRim},
       {Layer::Shown, 30.4, 20.6, 2, kFill, kRim}},
      {{Layer::Shown, 30, 20, 70, 0x00FF00, kRim}, {Layer::Shown, 10.5, 10.5, 1e9, kFill, kRim}},
      {{Layer::Shown, 41, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 38.4, 15.7, 5, kFill, kRim}},
      {{Layer::Shown, 12.6, 30.3, 6, kFill, kRim}, {Layer::Kept, 45.5, 30.5, 7, 0x00FF00, kRim}},
      {{Layer::Shown, 45.5, 30.5, 9, kFill, kRim}, {Layer::Shown, 46.5, 29.5, 7, 0xFFFFFF, kRim}},
      {{Layer::Shown, 45.5, 30.5, 9, kFill, kRim}, {Layer::Shown, 46.5, 29.5, 7, 0xFFFFFF, kRim}},
      // The last event's figures again, then: fewer of them, none, one more,
      // one changed last, one changed first, the kept image, and a figure
      // that sticks out of those before it.
      {{Layer::Shown, 45.5, 30.5, 9, kFill, kRim}},
      {},
      {{Layer::Shown, 20, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 22.4, 12.7, 5, kFill, kRim}},
      {{Layer::Shown, 20, 15, 9, 0x80C0FF, 0x80C0FF},
       {Layer::Shown, 22.4, 12.7, 5, kFill, kRim},
       {Layer::Shown, 40, 15, 9, 0x80C0FF, 0x80C0FF}},
      {{Layer::Shown, 20, 15, 9, 0x80C0FF, 0x80C0FF},
       {Layer::Shown, 22.4, 12.7, 5, kFill, kRim},
       {Layer::Shown, 40.5, 15, 9, 0x80C0FF, 0x80C0FF}},
      {{Layer::Shown, 20, 15, 9, 0x80C0FF, 0x80C0FF},
       {Layer::Shown, 22.4, 12.7, 5, kFill, kRim},
       {Layer::Shown, 40.5, 15, 9, 0x80C0FF, 0x80C0FF}},
      {{Layer::Shown, 21, 15, 9, 0x80C0FF, 0x80C0FF},
       {Layer::Shown, 22.4, 12.7, 5, kFill, kRim},
       {Layer::Shown, 40.5, 15, 9, 0x80C0FF, 0x80C0FF}},
      {{Layer::Shown, 21, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Kept, 5, 5, 3, 0x00FF00, kRim}},
      {{Layer::Shown, 21, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 26.3, 11.6, 5, kFill, kRim}},
      {{Layer::Shown, 21, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 26.3, 11.6, 5, kFill, kRim}},
      {{Layer::Shown, 21, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 17.9, 18.2, 5, kFill, kRim}},
      {{Layer::Shown, 21, 15, 9, 0x80C0FF, 0x80C0FF}, {Layer::Shown, 100, 100, 5, kFill, kRim}},
  };
  Canvas canvas(60, 40, kWhite);
  PlainSurface plain(60, 40, kWhite);
  Image presented = plain.shown;
  for (std::size_t e = 0; e < events.size(); ++e) {
    canvas.BeginEvent();
    plain.BeginEvent();
    for (const Figure& f : events[e]) {
      canvas.Circle(f.layer, f.cx, f.cy, f.radius, f.fill, f.rim);
      plain.Circle(f.layer, f.cx, f.cy, f.radius, f.fill, f.rim);
    }
    EXPECT_EQ(canvas.shown(), plain.shown) << "event " << e;
    EXPECT_EQ(canvas.kept(), plain.kept) << "event " << e;
    const bool keptDrawn = std::any_of(events[e].begin(), events[e].end(),
                                       [](const Figure& f) { return f.layer == Layer::Kept; });
    const std::optional<RECT> changed = canvas.TakeChanged();
    const std::optional<RECT> expected =
        keptDrawn ? RECT{0, 0, 60, 40} : Differing(presented, plain.shown);
    ASSERT_EQ(changed.has_value(), expected.has_value()) << "event " << e;
    if (expected) {
      EXPECT_EQ(changed->left, expected->left) << "event " << e;
      EXPECT_EQ(changed->top, expected->top) << "event " << e;
      EXPECT_EQ(changed->right, expected->right) << "event " << e;
      EXPECT_EQ(changed->bottom, expected->bottom) << "event " << e;
    }
    presented = plain.shown;
  }
}

TEST(Canvas, WhatIsDrawnAfterALookIsStillReported) {
  // The window may be shown in the middle of drawing: what the same event
  // draws after that goes to the screen too, also over pixels it drew before.
  Canvas canvas(30, 30, kWhite);
  canvas.BeginEvent();
  canvas.Circle(Layer::Shown, 15, 15, 8, 0x80C0FF, 0x80C0FF);
  ASSERT_TRUE(canvas.TakeChanged().has_value());
  canvas.Circle(Layer::Shown, 18.5, 15, 3, kFill, kRim);
  const auto pupil = canvas.TakeChanged();
  ASSERT_TRUE(pupil.has_value());
  EXPECT_TRUE(Inside(18, 15, *pupil));
  EXPECT_LE(pupil->right - pupil->left, 9);
  // Several events without a look: all they changed, and no more.
  const Image before = canvas.shown();
  for (const double x : {12.5, 13.5}) {
    canvas.BeginEvent();
    canvas.Circle(Layer::Shown, 15, 15, 8, 0x80C0FF, 0x80C0FF);
    canvas.Circle(Layer::Shown, x, 15, 3, kFill, kRim);
  }
  const auto both = canvas.TakeChanged();
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(DifferingOutside(canvas.shown(), before, *both), 0);
  EXPECT_TRUE(Inside(12, 15, *both) && Inside(21, 15, *both));
}

TEST(Canvas, StartsAsThePictureOnTheBackgroundWithNothingToShow) {
  Image picture(3, 2, 0x123456);
  Canvas canvas(5, 4, kWhite, picture);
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
  Canvas small(5, 4, kWhite, large);
  EXPECT_EQ(small.width(), 5);
  EXPECT_EQ(small.height(), 4);
  EXPECT_EQ(small.kept().at(4, 3), 0x654321u);
}

TEST(Canvas, APictureOfItsOwnSizeIsTheKeptImage) {
  Image picture(4, 3, 0x123456);
  picture.set(3, 2, 0x654321);
  const Image copy = picture;
  Canvas canvas(4, 3, kWhite, std::move(picture));
  EXPECT_EQ(canvas.kept(), copy);
  EXPECT_EQ(canvas.shown(), copy);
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
}  // namespace tobbelin::test
