#include "platform/drawing/image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/drawing/little_endian.h"

namespace platform {

void Image::Draw(const Image& source, int x, int y) {
  for (int sy = 0; sy < source.height(); ++sy) {
    for (int sx = 0; sx < source.width(); ++sx) {
      if (Contains(x + sx, y + sy)) set(x + sx, y + sy, source.at(sx, sy));
    }
  }
}

namespace {

// A coverage from 0 to 1 in 256ths, in integers: edge pixels are blended
// every tick.
int Weight(double coverage) {
  if (coverage >= 1.0) return 256;
  if (coverage <= 0.0) return 0;
  return static_cast<int>(coverage * 256.0);
}

}  // namespace

Colour Blend(Colour under, Colour over, double coverage) {
  return Mix(under, over, Weight(coverage));
}

std::optional<Cover> CoverAt(double dx, double dy, double radius) {
  const double d = std::sqrt(dx * dx + dy * dy);
  const double outer = std::clamp(radius + 0.5 - d, 0.0, 1.0);
  if (outer <= 0.0) return std::nullopt;
  const double inner = std::clamp(radius - 0.5 - d, 0.0, 1.0);
  return Cover{static_cast<std::uint16_t>(Weight(outer)),
               static_cast<std::uint16_t>(Weight(inner))};
}

std::optional<Image> DecodeBmp(std::span<const std::uint8_t> file) {
  constexpr std::size_t kFileHeader = 14;
  if (file.size() < kFileHeader + 40 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  const std::uint32_t dataOffset = Le32(file, 10);
  const std::uint32_t infoSize = Le32(file, kFileHeader);
  if (infoSize < 40) return std::nullopt;
  const auto width = static_cast<std::int32_t>(Le32(file, kFileHeader + 4));
  const auto rawHeight = static_cast<std::int32_t>(Le32(file, kFileHeader + 8));
  const std::uint16_t bits = Le16(file, kFileHeader + 14);
  const std::uint32_t compression = Le32(file, kFileHeader + 16);
  if (bits != 24 || compression != 0 || width <= 0 || rawHeight == 0) return std::nullopt;
  if (width > 32768 || rawHeight > 32768 || rawHeight < -32768) return std::nullopt;
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  if (dataOffset > file.size() || file.size() - dataOffset < stride * height) return std::nullopt;
  Image image(width, height);
  // Pointers, not indexed reads: a window's picture is decoded before it
  // can be shown. The sizes were checked above.
  Colour* const pixels = image.pixels().data();
  for (int row = 0; row < height; ++row) {
    const int y = topDown ? row : height - 1 - row;
    const std::uint8_t* in = file.data() + dataOffset + stride * static_cast<std::size_t>(row);
    Colour* const out = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Four bytes at a time, blue green red and the next pixel's blue: all
      // but a row's last pixel have a byte after them in the row.
      for (; x + 1 < width; ++x, in += 3) {
        std::uint32_t bgrx = 0;
        std::memcpy(&bgrx, in, sizeof bgrx);
        out[x] = __builtin_bswap32(bgrx) >> 8;
      }
    }
    for (; x < width; ++x, in += 3) out[x] = Rgb(in[2], in[1], in[0]);
  }
  return image;
}

}  // namespace platform
