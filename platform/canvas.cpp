/*
 * Paints discs with per-pixel cover on two layers: kept holds what lasts, and shown is kept plus
 * whatever was drawn during the current event. Each shown pixel first touched in an event is noted
 * in drawn_ along with the colour it had then. Settle turns those notes into a changed rectangle,
 * and BeginEvent then clears them, so the next event's drawing starts again from kept. TakeChanged
 * hands out the rectangle gathered so far, once.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

Canvas::Canvas(int width, int height, Colour background, const Image* picture)
    : kept_(width, height, background) {
  if (picture != nullptr) kept_.Draw(*picture, 0, 0);
  shown_ = kept_;
  // One flag per pixel, so a shown pixel is noted at most once per event.
  drawnThisEvent_.assign(shown_.pixels().size(), false);
}

void Canvas::Circle(Layer layer, double cx, double cy, double radius, Colour fill, Colour rim) {
  const double reach = radius + 1.0;
  // Something to draw, and some of it on the canvas.
  if (radius > 0.0 && std::isfinite(cx) && std::isfinite(cy) && std::isfinite(radius) &&
      cx + reach >= 0 && cy + reach >= 0 && cx - reach < width() && cy - reach < height()) {
    // Discs are looked up by radius and by where the centre falls within its pixel; on a miss,
    // PaintLarge works out the cover pixel by pixel.
    if (const Disc* disc = discs_.Find(radius, cx - std::floor(cx), cy - std::floor(cy))) {
      // Within reach of the canvas: the centre's pixel fits an int.
      const int column = static_cast<int>(std::floor(cx));
      const int row = static_cast<int>(std::floor(cy));
      for (int r = 0; r < disc->rows(); ++r) {
        const Disc::Run run = disc->row(r);
        PaintRow(layer, row + disc->top() + r, column + run.left, run.covers, run.length, fill,
                 rim);
      }
    } else {
      PaintLarge(layer, cx, cy, radius, fill, rim);
    }
  }
  // Drawing on the kept layer resets shown to kept, dropping this event's drawing, and marks the
  // whole canvas as changed.
  if (layer == Layer::Kept) {
    shown_ = kept_;
    ChangeAll();
  }
}

void Canvas::PaintLarge(Layer layer, double cx, double cy, double radius, Colour fill, Colour rim) {
  const double reach = radius + 1.0;
  const int x0 = std::max(0, ClampToInt(std::floor(cx - reach)));
  const int x1 = std::min(width() - 1, ClampToInt(std::ceil(cx + reach)));
  const int y0 = std::max(0, ClampToInt(std::floor(cy - reach)));
  const int y1 = std::min(height() - 1, ClampToInt(std::ceil(cy + reach)));
  std::vector<Cover> covers;
  for (int y = y0; y <= y1; ++y) {
    covers.clear();
    int left = x0;
    for (int x = x0; x <= x1; ++x) {
      const std::optional<Cover> cover = CoverAt(x - cx, y - cy, radius);
      if (!cover) continue;
      // Covers are collected in order from the first covered column, which fits a disc's single
      // run in each row.
      if (covers.empty()) left = x;
      covers.push_back(*cover);
    }
    PaintRow(layer, y, left, covers.data(), static_cast<int>(covers.size()), fill, rim);
  }
}

void Canvas::PaintRow(Layer layer, int y, int left, const Cover* covers, int length, Colour fill,
                      Colour rim) {
  // Rows outside the canvas are skipped, and the run is clipped to the canvas's columns while
  // covers stay indexed from left.
  if (y < 0 || y >= height()) return;
  const int begin = std::max(left, 0);
  const int end = std::min(left + length, width());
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
  std::vector<Colour>& shown = shown_.pixels();
  for (int x = begin; x < end; ++x) {
    const std::size_t i = base + static_cast<std::size_t>(x);
    Colour below = shown[i];
    // A pixel's first paint in an event starts from kept, not from what an earlier event left in
    // shown, and notes its old shown colour.
    if (!drawnThisEvent_[i]) {
      drawnThisEvent_[i] = true;
      drawn_.emplace_back(static_cast<std::uint32_t>(i), shown[i]);
      below = kept[i];
    }
    shown[i] = Paint(below, covers[x - left], fill, rim);
  }
}

void Canvas::Settle() {
  const std::vector<Colour>& shown = shown_.pixels();
  const auto w = static_cast<std::uint32_t>(width());
  std::uint32_t first = UINT32_MAX;  // pixel indices: rows, then columns
  std::uint32_t last = 0;
  std::uint32_t left = UINT32_MAX;
  std::uint32_t right = 0;
  for (auto& [i, then] : drawn_) {
    // A pixel repainted to the colour it had is no change; then is updated so that a later Settle
    // compares against the new colour.
    if (shown[i] == then) continue;
    then = shown[i];
    first = std::min(first, i);
    last = std::max(last, i);
    left = std::min(left, i % w);
    right = std::max(right, i % w);
  }
  // first can exceed last only when nothing changed.
  if (first > last) return;
  // Rows come from first/w and last/w, columns from the smallest and largest i%w, and right and
  // bottom are exclusive. With width 100, indices 205 and 310 give {5, 2, 11, 4}.
  Changed({static_cast<int>(left), static_cast<int>(first / w), static_cast<int>(right) + 1,
           static_cast<int>(last / w) + 1});
}

void Canvas::BeginEvent() {
  Settle();
  for (const auto& pixel : drawn_) drawnThisEvent_[pixel.first] = false;
  drawn_.clear();
}

void Canvas::ChangeAll() {
  Changed({0, 0, shown_.width(), shown_.height()});
}

std::optional<RECT> Canvas::TakeChanged() {
  Settle();
  return std::exchange(changed_, std::nullopt);
}

void Canvas::Changed(const RECT& area) {
  if (!changed_) {
    changed_ = area;
    return;
  }
  // Areas merge into their bounding box, so two small changes far apart report the whole span
  // between them.
  changed_ = RECT{std::min(changed_->left, area.left), std::min(changed_->top, area.top),
                  std::max(changed_->right, area.right), std::max(changed_->bottom, area.bottom)};
}

}  // namespace platform
