// A plain in-memory picture: 32-bit colours laid out 0x00BBGGRR (red in the
// low byte), rows from the top. The form runtime keeps a window's images in it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

using Colour = std::uint32_t;

constexpr Colour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}
constexpr std::uint8_t Red(Colour c) {
  return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t Green(Colour c) {
  return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t Blue(Colour c) {
  return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

class Image {
 public:
  Image() = default;
  Image(int width, int height, Colour fill = 0)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

  int width() const { return width_; }
  int height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Colour at(int x, int y) const { return pixels_[Index(x, y)]; }
  void set(int x, int y, Colour c) { pixels_[Index(x, y)] = c; }
  const std::vector<Colour>& pixels() const { return pixels_; }
  std::vector<Colour>& pixels() { return pixels_; }

  // Copies `source` with its top-left pixel at (x, y), clipped to this image.
  void Draw(const Image& source, int x, int y);

  bool operator==(const Image&) const = default;

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  int width_ = 0;
  int height_ = 0;
  std::vector<Colour> pixels_;
};

// Decodes an uncompressed 24-bit Windows bitmap (.bmp), bottom-up or top-down.
// Anything else, or a damaged file, gives no image.
std::optional<Image> DecodeBmp(std::span<const std::uint8_t> file);

// A filled circle with a one-pixel rim, anti-aliased at a fractional centre.
// Coordinates are pixels, (cx, cy) naming the centre of pixel (cx, cy) when
// whole. `below(x, y)` is asked once for every pixel the circle touches and
// says what lies underneath; partly covered edge pixels blend over it.
template <class UnderFn>
void FillCircle(Image& image, double cx, double cy, double radius, Colour fill, Colour rim,
                UnderFn&& below);

// How much of a pixel a filled circle with a one-pixel rim covers, as blend
// weights from 0 (nothing) to 256 (all): `outer` the circle with its rim,
// `inner` the inside of the rim.
struct Cover {
  std::uint16_t outer = 0;
  std::uint16_t inner = 0;
};
// The cover of the pixel whose centre lies (dx, dy) from the circle's centre;
// none when the circle does not touch it. Full within radius - 0.5 of the
// centre, nothing beyond radius + 0.5, linear between.
std::optional<Cover> CoverAt(double dx, double dy, double radius);

// `over` on `under`, `coverage` from 0 to 1 (in 1/256ths).
Colour Blend(Colour under, Colour over, double coverage);

// The same with the weight in 256ths: 0 gives `under`, 256 `over`. Inline:
// every edge pixel of every circle is mixed.
inline Colour Mix(Colour under, Colour over, int weight) {
  if (weight >= 256) return over;
  if (weight <= 0) return under;
  // Each channel (a * (256 - weight) + b * weight + 128) >> 8; red and blue
  // side by side in one multiplication, 16 bits apart, which they never
  // outgrow.
  const auto w = static_cast<std::uint32_t>(weight);
  constexpr std::uint32_t kRedBlue = 0x00FF00FF;
  constexpr std::uint32_t kGreen = 0x0000FF00;
  const std::uint32_t redBlue =
      (((under & kRedBlue) * (256 - w) + (over & kRedBlue) * w + 0x00800080) >> 8) & kRedBlue;
  const std::uint32_t green =
      ((((under & kGreen) >> 8) * (256 - w) + ((over & kGreen) >> 8) * w + 0x80) & 0xFF00);
  return redBlue | green;
}

// A touched pixel: `under` with the rim blended over it, then the fill.
inline Colour Paint(Colour under, Cover cover, Colour fill, Colour rim) {
  return Mix(Mix(under, rim, cover.outer), fill, cover.inner);
}

}  // namespace platform

#include "platform/drawing/image_inl.h"
