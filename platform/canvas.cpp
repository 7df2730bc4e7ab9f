#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

Canvas::Canvas(int width, int height, Colour background, const Image* picture)
    : kept_(width, height, background) {
  if (picture != nullptr) kept_.Draw(*picture, 0, 0);
  shown_ = kept_;
  drawnThisEvent_.assign(shown_.pixels().size(), false);
}

void Canvas::Circle(Layer layer, double cx, double cy, double radius, Colour fill, Colour rim) {
  if (layer == Layer::Kept) {
    FillCircle(kept_, cx, cy, radius, fill, rim,
               [this](int px, int py) { return kept_.at(px, py); });
    shown_ = kept_;
    ChangeAll();
  } else {
    const int w = shown_.width();
    FillCircle(shown_, cx, cy, radius, fill, rim, [this, w](int px, int py) {
      const auto i =
          static_cast<std::size_t>(py) * static_cast<std::size_t>(w) + static_cast<std::size_t>(px);
      const bool drawn = drawnThisEvent_[i];
      drawnThisEvent_[i] = true;
      return drawn ? shown_.at(px, py) : kept_.at(px, py);
    });
  }
  // Every pixel the circle may touch, as FillCircle reaches them.
  const RECT touched{std::max(0, ClampToInt(std::floor(cx - radius - 1.0))),
                     std::max(0, ClampToInt(std::floor(cy - radius - 1.0))),
                     std::min(shown_.width(), ClampToInt(std::ceil(cx + radius + 1.0)) + 1),
                     std::min(shown_.height(), ClampToInt(std::ceil(cy + radius + 1.0)) + 1)};
  if (touched.left < touched.right && touched.top < touched.bottom) Changed(touched);
}

void Canvas::BeginEvent() {
  std::fill(drawnThisEvent_.begin(), drawnThisEvent_.end(), false);
}

void Canvas::ChangeAll() {
  Changed({0, 0, shown_.width(), shown_.height()});
}

std::optional<RECT> Canvas::TakeChanged() {
  return std::exchange(changed_, std::nullopt);
}

void Canvas::Changed(const RECT& area) {
  if (!changed_) {
    changed_ = area;
    return;
  }
  changed_ = RECT{std::min(changed_->left, area.left), std::min(changed_->top, area.top),
                  std::max(changed_->right, area.right), std::max(changed_->bottom, area.bottom)};
}

}  // namespace platform
