/*
 * Draws discs on two layers of one image: a kept layer painted into the background, and a shown
 * layer composited over it. The canvas also tracks which area changed. Shown figures are listed
 * per event, and at the next event those in last_ are held. A figure drawn again in the same order
 * is skipped, until one differs and CatchUp repaints what was held. Each painted shown pixel
 * records its prior value in before_, and Settle turns those that really changed into one
 * rectangle, which TakeChanged hands out.
 */
#include "platform/drawing/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

Canvas::Canvas(int width, int height, Colour background, Image picture) {
  // A picture of the canvas's exact size becomes the kept layer as it is; any other picture is
  // drawn at the origin over the background colour.
  if (picture.width() == width && picture.height() == height) {
    kept_ = std::move(picture);
  } else {
    kept_ = Image(width, height, background);
    kept_.Draw(picture, 0, 0);
  }
  // Each bit set holds one bit per pixel, so every pixel index is valid in them.
  drawn_.Resize(kept_.pixels().size());
  written_.Resize(kept_.pixels().size());
  rest_.Resize(kept_.pixels().size());
}

void Canvas::Circle(Layer layer, double cx, double cy, double radius, Colour fill, Colour rim) {
  const Figure figure{cx, cy, radius, fill, rim};
  if (layer == Layer::Shown && holding_) {
    // Matches the next figure of last_ in order: its pixels are left as the last event painted
    // them.
    if (held_ < last_.size() && last_[held_] == figure) {
      ++held_;
      return;
    }
    // The first mismatch ends holding, and the held figures are repainted before this one is drawn
    // over them.
    CatchUp();
  } else if (holding_) {
    CatchUp();
  }
  Draw(layer, figure);
  if (layer == Layer::Kept) {
    keptDrawn_ = true;
    shownIsKept_ = true;
    // Painting the kept layer changes what every shown pixel composites over, so the whole canvas
    // is reported, and BeginEvent will hold nothing from this event.
    ChangeAll();
  } else {
    now_.push_back(figure);
  }
}

void Canvas::CatchUp() {
  holding_ = false;
  const auto figures = [this](std::size_t first, std::size_t last, bool on) {
    for (std::size_t k = first; k < last; ++k) {
      ForEachRow(last_[k], [&](std::size_t base, int begin, int end) {
        rest_.SetRange(base + static_cast<std::size_t>(begin), base + static_cast<std::size_t>(end),
                       on);
      });
    }
  };
  // rest_ marks the pixels of the last event's figures that were not repeated. The held figures
  // are repainted only there, and the bits are then cleared so that rest_ is empty again.
  figures(held_, last_.size(), true);
  for (std::size_t k = 0; k < held_; ++k) Draw(Layer::Shown, last_[k], &rest_);
  figures(held_, last_.size(), false);
  // Only the held figures count as drawn this event so far; the figure that ended holding is
  // appended after them.
  now_.assign(last_.begin(), last_.begin() + static_cast<std::ptrdiff_t>(held_));
}

template <class Visit>
void Canvas::ForEachRow(const Figure& f, Visit&& visit) {
  const double reach = f.radius + 1.0;
  if (!(f.radius > 0.0 && std::isfinite(f.cx) && std::isfinite(f.cy) && std::isfinite(f.radius) &&
        f.cx + reach >= 0 && f.cy + reach >= 0 && f.cx - reach < width() &&
        f.cy - reach < height())) {
    return;
  }
  const auto row = [&](int y, int begin, int end) {
    begin = std::max(begin, 0);
    end = std::min(end, width());
    if (y < 0 || y >= height() || begin >= end) return;
    visit(static_cast<std::size_t>(y) * static_cast<std::size_t>(width()), begin, end);
  };
  // A cached Disc is keyed by radius and by the centre's fractional offset; its runs are relative
  // to the centre's pixel.
  if (const Disc* disc = discs_.Find(f.radius, f.cx - std::floor(f.cx), f.cy - std::floor(f.cy))) {
    const int column = static_cast<int>(std::floor(f.cx));
    const int top = static_cast<int>(std::floor(f.cy)) + disc->top();
    for (int r = 0; r < disc->rows(); ++r) {
      const Disc::Run run = disc->row(r);
      row(top + r, column + run.left, column + run.left + run.length);
    }
    return;
  }
  // Too large to keep: every row of its square.
  const int x0 = std::max(0, ClampToInt(std::floor(f.cx - reach)));
  const int x1 = std::min(width() - 1, ClampToInt(std::ceil(f.cx + reach)));
  const int y0 = std::max(0, ClampToInt(std::floor(f.cy - reach)));
  const int y1 = std::min(height() - 1, ClampToInt(std::ceil(f.cy + reach)));
  // x1 is inclusive, hence the + 1.
  for (int y = y0; y <= y1; ++y) row(y, x0, x1 + 1);
}

void Canvas::Draw(Layer layer, const Figure& f, const Bits* only) {
  const double reach = f.radius + 1.0;
  // Something to draw, and some of it on the canvas.
  if (!(f.radius > 0.0 && std::isfinite(f.cx) && std::isfinite(f.cy) && std::isfinite(f.radius) &&
        f.cx + reach >= 0 && f.cy + reach >= 0 && f.cx - reach < width() &&
        f.cy - reach < height())) {
    return;
  }
  const Disc* disc = discs_.Find(f.radius, f.cx - std::floor(f.cx), f.cy - std::floor(f.cy));
  if (disc == nullptr) {
    PaintLarge(layer, f, only);
    return;
  }
  // Within reach of the canvas: the centre's pixel fits an int.
  const int column = static_cast<int>(std::floor(f.cx));
  const int row = static_cast<int>(std::floor(f.cy));
  for (int r = 0; r < disc->rows(); ++r) {
    const Disc::Run run = disc->row(r);
    PaintRow(layer, row + disc->top() + r, column + run.left, run.covers, run.length, f.fill, f.rim,
             only);
  }
}

void Canvas::PaintLarge(Layer layer, const Figure& f, const Bits* only) {
  const double reach = f.radius + 1.0;
  const int x0 = std::max(0, ClampToInt(std::floor(f.cx - reach)));
  const int x1 = std::min(width() - 1, ClampToInt(std::ceil(f.cx + reach)));
  const int y0 = std::max(0, ClampToInt(std::floor(f.cy - reach)));
  const int y1 = std::min(height() - 1, ClampToInt(std::ceil(f.cy + reach)));
  std::vector<Cover> covers;
  for (int y = y0; y <= y1; ++y) {
    covers.clear();
    int left = x0;
    for (int x = x0; x <= x1; ++x) {
      const std::optional<Cover> cover = CoverAt(x - f.cx, y - f.cy, f.radius);
      if (!cover) continue;
      // left is the first covered column. A row with no covered pixel passes length 0, which
      // PaintRow ignores.
      if (covers.empty()) left = x;
      covers.push_back(*cover);
    }
    PaintRow(layer, y, left, covers.data(), static_cast<int>(covers.size()), f.fill, f.rim, only);
  }
}

void Canvas::PaintRow(Layer layer, int y, int left, const Cover* covers, int length, Colour fill,
                      Colour rim, const Bits* only) {
  if (y < 0 || y >= height()) return;
  const int begin = std::max(left, 0);
  const int end = std::min(left + length, width());
  if (begin >= end) return;
  const auto base = static_cast<std::size_t>(y) * static_cast<std::size_t>(width());
  if (layer == Layer::Kept) {
    std::vector<Colour>& kept = kept_.pixels();
    for (int x = begin; x < end; ++x) {
      Colour& pixel = kept[base + static_cast<std::size_t>(x)];
      pixel = Paint(pixel, covers[x - left], fill, rim);
    }
    return;
  }
  const std::vector<Colour>& kept = kept_.pixels();
  std::vector<Colour>& shown = ShownToDraw().pixels();
  for (int x = begin; x < end; ++x) {
    const std::size_t i = base + static_cast<std::size_t>(x);
    // Only the pixels set in the mask are painted, as CatchUp needs.
    if (only != nullptr && !(*only)[i]) continue;
    const Cover cover = covers[x - left];
    // Wholly inside the rim the fill covers whatever lies below.
    const Colour value =
        cover.inner >= 256 ? fill : Paint(drawn_[i] ? shown[i] : kept[i], cover, fill, rim);
    if (value == shown[i]) continue;
    // Only the first write of an event records the old value, so Settle compares against what was
    // shown before the event.
    if (!written_[i]) {
      written_.Set(i);
      before_.emplace_back(static_cast<std::uint32_t>(i), shown[i]);
    }
    shown[i] = value;
  }
  const std::size_t first = base + static_cast<std::size_t>(begin);
  const std::size_t last = base + static_cast<std::size_t>(end);
  drawn_.SetRange(first, last, true);
  // Kept so that BeginEvent clears just these ranges of drawn_.
  drawnRuns_.emplace_back(first, last);
}

void Canvas::Settle() {
  const std::vector<Colour>& shown = Shown().pixels();
  const auto w = static_cast<std::uint32_t>(width());
  std::uint32_t first = UINT32_MAX;  // pixel indices: rows, then columns
  std::uint32_t last = 0;
  std::uint32_t left = UINT32_MAX;
  std::uint32_t right = 0;
  for (const auto& [i, then] : before_) {
    written_.Clear(i);
    // A pixel painted and then painted back to its old value is not reported.
    if (shown[i] == then) continue;
    first = std::min(first, i);
    last = std::max(last, i);
    left = std::min(left, i % w);
    right = std::max(right, i % w);
  }
  before_.clear();
  if (first > last) return;
  // With width 100, changed indices 205 and 310 give rows 2 to 3 and columns 5 to 10: RECT {5, 2,
  // 11, 4}.
  Changed({static_cast<int>(left), static_cast<int>(first / w), static_cast<int>(right) + 1,
           static_cast<int>(last / w) + 1});
}

void Canvas::BeginEvent() {
  if (Pending()) CatchUp();
  Settle();
  // An event that drew its last one's figures again leaves them as they are.
  if (!holding_) {
    // This event's figures become the list to hold against. While still holding, now_ lacks the
    // held figures, so last_ stays.
    last_.swap(now_);
    // After a kept-layer change, no earlier pixels can be reused, so nothing is held.
    if (keptDrawn_) last_.clear();
  }
  now_.clear();
  keptDrawn_ = false;
  holding_ = !last_.empty();
  held_ = 0;
  for (const auto& [first, last] : drawnRuns_) drawn_.SetRange(first, last, false);
  drawnRuns_.clear();
}

void Canvas::Bits::SetRange(std::size_t first, std::size_t last, bool on) {
  while (first < last) {
    const std::size_t word = first / 64;
    const std::size_t end = std::min(last, (word + 1) * 64);
    const std::size_t count = end - first;
    // For example, first 60 and last 70 set bits 60 to 63 of word 0, then bits 0 to 5 of word 1. A
    // full word is handled apart because shifting by 64 is undefined.
    const std::uint64_t mask = (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1))
                               << (first % 64);
    words_[word] = on ? words_[word] | mask : words_[word] & ~mask;
    first = end;
  }
}

void Canvas::ChangeAll() {
  Changed({0, 0, width(), height()});
}

std::optional<RECT> Canvas::TakeChanged() {
  if (Pending()) CatchUp();
  Settle();
  // Returns the area gathered since the last call and starts afresh.
  return std::exchange(changed_, std::nullopt);
}

void Canvas::Changed(const RECT& area) {
  if (!changed_) {
    changed_ = area;
    return;
  }
  // The union of the bounding boxes, so separate changes are reported as one rectangle covering
  // both.
  changed_ = RECT{std::min(changed_->left, area.left), std::min(changed_->top, area.top),
                  std::max(changed_->right, area.right), std::max(changed_->bottom, area.bottom)};
}

}  // namespace platform
