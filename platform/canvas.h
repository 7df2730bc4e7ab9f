// A window's drawing surface as the form runtime keeps it: the kept image
// (background, picture, and what is drawn persistently), the shown image
// (what the window shows), and which of its pixels changed since it last
// went to the screen. Coordinates are the images' pixels, with (0, 0) at the
// top-left corner; the form turns its scale into them.
//
// A figure goes into one of the two images:
//  - into the kept image, after which the window shows the kept image;
//  - into the shown image only, as drawing straight onto the window does: an
//    edge pixel blends over what the same event drew there already, or else
//    over the kept image, so that figures of earlier events never pile up
//    along anti-aliased edges. Events are the runtime's: BeginEvent.
//
// A window draws the same circles over and over: what a circle covers is
// kept (DiscCache), and what changed is found among the pixels drawn, so a
// figure drawn again where it was changes nothing and costs little.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/disc.h"
#include "platform/image.h"
#include "platform/win_types.h"

namespace platform {

class Canvas {
 public:
  enum class Layer { Kept, Shown };

  Canvas() = default;
  // Both images `width` x `height` in `background`, with `picture` (if any)
  // drawn unscaled at the origin; nothing to show yet.
  Canvas(int width, int height, Colour background, const Image* picture = nullptr);

  int width() const { return kept_.width(); }
  int height() const { return kept_.height(); }
  const Image& kept() const { return kept_; }
  const Image& shown() const { return shown_; }

  // The colour of the pixel that holds the point (x, y); nothing outside.
  // Inline: shaping a window reads every pixel.
  std::optional<Colour> Pixel(Layer layer, double x, double y) const {
    const double px = std::floor(x);
    const double py = std::floor(y);
    const Image& image = layer == Layer::Kept ? kept_ : shown_;
    if (!(px >= 0 && py >= 0 && px < image.width() && py < image.height())) return std::nullopt;
    return image.at(static_cast<int>(px), static_cast<int>(py));
  }

  // A filled circle with a one-pixel rim: the pixels of FillCircle (image.h).
  void Circle(Layer layer, double cx, double cy, double radius, Colour fill, Colour rim);

  // An event begins: nothing is drawn in it yet.
  void BeginEvent();
  // All of the shown image is to go to the screen, as when it is first shown.
  void ChangeAll();
  // The smallest rectangle of the shown image that holds every pixel that
  // changed since the last call (right and bottom outside), and forgets it;
  // nothing when nothing changed.
  std::optional<RECT> TakeChanged();

 private:
  // A circle too large to keep its disc: worked out on the canvas alone.
  void PaintLarge(Layer layer, double cx, double cy, double radius, Colour fill, Colour rim);
  // Draws the pixels (x, y) of one row from x = `left` on, with their covers.
  void PaintRow(Layer layer, int y, int left, const Cover* covers, int length, Colour fill,
                Colour rim);
  // Compares the pixels drawn since the last look with what they were then.
  void Settle();
  void Changed(const RECT& area);

  Image kept_;
  Image shown_;
  // The pixels of the shown image drawn in this event, each once, with its
  // colour when last looked at (BeginEvent, TakeChanged).
  std::vector<std::pair<std::uint32_t, Colour>> drawn_;
  std::vector<bool> drawnThisEvent_;  // a pixel of the shown image each
  std::optional<RECT> changed_;
  DiscCache discs_;
};

}  // namespace platform
