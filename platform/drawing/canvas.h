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
// kept (DiscCache), and what changed is found among the pixels drawn. An
// event that draws the figures of the last event again, in the same order,
// leaves the shown image as it is (each pixel a figure touches depends only
// on the kept image and the event's figures): such figures are held back and
// drawn only when the event turns out to differ, and then only where the
// rest of the last event's figures drew.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/drawing/disc.h"
#include "platform/drawing/image.h"

namespace platform {

class Canvas {
 public:
  enum class Layer { Kept, Shown };

  Canvas() = default;
  // Both images `width` x `height` in `background`, with `picture` (if any)
  // drawn unscaled at the origin; nothing to show yet. A picture of the
  // canvas's own size becomes the kept image: no copy of it is made.
  Canvas(int width, int height, Colour background, Image picture = {});

  int width() const { return kept_.width(); }
  int height() const { return kept_.height(); }
  const Image& kept() const { return kept_; }
  const Image& shown() {
    if (Pending()) CatchUp();
    return Shown();
  }

  // The colour of the pixel that holds the point (x, y); nothing outside.
  // Inline: shaping a window reads every pixel.
  std::optional<Colour> Pixel(Layer layer, double x, double y) {
    if (layer == Layer::Shown && Pending()) CatchUp();
    const Image& image = layer == Layer::Kept ? kept_ : Shown();
    if (!(x >= 0 && y >= 0 && x < image.width() && y < image.height())) return std::nullopt;
    // Not negative: truncating is taking the floor.
    return image.at(static_cast<int>(x), static_cast<int>(y));
  }

  // Row `y` of the image, left to right; empty outside.
  std::span<const Colour> Row(Layer layer, int y) {
    if (layer == Layer::Shown && Pending()) CatchUp();
    const Image& image = layer == Layer::Kept ? kept_ : Shown();
    if (y < 0 || y >= image.height()) return {};
    const auto width = static_cast<std::size_t>(image.width());
    return std::span<const Colour>(image.pixels())
        .subspan(static_cast<std::size_t>(y) * width, width);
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
  class Bits;
  struct Figure {
    double cx, cy, radius;
    Colour fill, rim;
    bool operator==(const Figure&) const = default;
  };

  // Figures of this event held back, and the last event's figures not (yet)
  // drawn again: the shown image is not what the event drew.
  bool Pending() const { return holding_ && held_ < last_.size(); }
  // Draws the held figures where the rest of the last event's figures drew;
  // elsewhere the shown image holds them already.
  void CatchUp();
  // The rows of pixels (y, first x, last x + 1) `figure` may touch.
  template <class Visit>
  void ForEachRow(const Figure& figure, Visit&& visit);
  void Draw(Layer layer, const Figure& figure, const Bits* only = nullptr);
  // A circle too large to keep its disc: worked out on the canvas alone.
  void PaintLarge(Layer layer, const Figure& figure, const Bits* only);
  // Draws the pixels (x, y) of one row from x = `left` on, with their covers;
  // on the shown image, with `only`, just those whose bit is set there.
  void PaintRow(Layer layer, int y, int left, const Cover* covers, int length, Colour fill,
                Colour rim, const Bits* only);
  // Compares the pixels that changed since the last look with what they
  // were then.
  void Settle();
  void Changed(const RECT& area);

  Image kept_;
  // What the window shows. Until a figure is drawn on it alone it is the
  // kept image, and no copy is made: a window's first picture, before it is
  // ever shown, goes out from the kept image.
  const Image& Shown() const { return shownIsKept_ ? kept_ : shown_; }
  Image& ShownToDraw() {
    if (shownIsKept_) shown_ = kept_;
    shownIsKept_ = false;
    return shown_;
  }
  Image shown_;
  bool shownIsKept_ = true;
  // One bit for each pixel of the shown image.
  class Bits {
   public:
    void Resize(std::size_t count) { words_.assign((count + 63) / 64, 0); }
    bool operator[](std::size_t i) const { return ((words_[i / 64] >> (i % 64)) & 1U) != 0; }
    void Set(std::size_t i) { words_[i / 64] |= std::uint64_t{1} << (i % 64); }
    void Clear(std::size_t i) { words_[i / 64] &= ~(std::uint64_t{1} << (i % 64)); }
    // Bits `first` up to `last` (not included), a word at a time.
    void SetRange(std::size_t first, std::size_t last, bool on);

   private:
    std::vector<std::uint64_t> words_;
  };

  // The pixels of the shown image drawn in this event, also as runs of
  // indices (first, last + 1) to be cleared by.
  Bits drawn_;
  std::vector<std::pair<std::size_t, std::size_t>> drawnRuns_;
  // The pixels of the shown image written with another colour since the last
  // look (BeginEvent, TakeChanged), each once, with its colour then.
  Bits written_;
  std::vector<std::pair<std::uint32_t, Colour>> before_;
  // The figures the last event drew on the shown image, in order, and those
  // of this one; none when the last event drew on the kept image.
  std::vector<Figure> last_;
  std::vector<Figure> now_;
  bool keptDrawn_ = false;  // in this event
  // Whether this event's figures are being held back, and how many are.
  bool holding_ = false;
  std::size_t held_ = 0;
  Bits rest_;  // where the last event's figures after the held ones drew
  std::optional<RECT> changed_;
  DiscCache discs_;
};

}  // namespace platform
