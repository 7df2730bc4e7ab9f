/*
 * Turns the bytes of an .ico file into top-down 0xAARRGGBB pixel arrays. DecodeIco checks the
 * six-byte directory and that every sixteen-byte entry fits in the file, then passes each entry's
 * offset to DecodeEntry. DecodeEntry bounds the entry's resource inside the file and reads its
 * 40-byte info header. It then builds a palette when there is one, turns the bottom-up colour rows
 * into pixels and applies the AND mask, unless the 32-bit alpha already holds transparency. An
 * entry that fails any check is dropped and the rest keep the file's order.
 */
#include "platform/drawing/icon.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "platform/drawing/little_endian.h"

namespace platform {

namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::int32_t kMaxSide = 256;  // the largest an .ico entry can describe

std::uint32_t Argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
         (static_cast<std::uint32_t>(g) << 8) | b;
}

// Decodes the image of the directory entry that starts at `entry`.
std::optional<IconImage> DecodeEntry(std::span<const std::uint8_t> file, std::size_t entry) {
  const std::uint32_t resourceSize = Le32(file, entry + 8);
  const std::uint32_t resourceOffset = Le32(file, entry + 12);
  // The offset is checked first, so `file.size() - resourceOffset` cannot wrap below zero.
  if (resourceOffset > file.size() || resourceSize > file.size() - resourceOffset) {
    return std::nullopt;
  }
  const std::span<const std::uint8_t> image = file.subspan(resourceOffset, resourceSize);
  if (image.size() < kInfoHeaderSize) return std::nullopt;

  const std::uint32_t headerSize = Le32(image, 0);
  const auto width = static_cast<std::int32_t>(Le32(image, 4));
  const auto doubledHeight = static_cast<std::int32_t>(Le32(image, 8));
  const std::uint16_t planes = Le16(image, 12);
  const std::uint16_t bits = Le16(image, 14);
  const std::uint32_t compression = Le32(image, 16);
  std::uint32_t coloursUsed = Le32(image, 32);
  // The height counts the colour rows and the mask rows together.
  if (headerSize < kInfoHeaderSize || headerSize > image.size()) return std::nullopt;
  if (planes != 1 || compression != 0) return std::nullopt;
  if (width <= 0 || width > kMaxSide || doubledHeight <= 0 || doubledHeight % 2 != 0 ||
      doubledHeight / 2 > kMaxSide) {
    return std::nullopt;
  }
  const int height = doubledHeight / 2;
  const bool paletted = bits == 1 || bits == 4 || bits == 8;
  if (!paletted && bits != 24 && bits != 32) return std::nullopt;

  std::size_t at = headerSize;
  std::vector<std::uint32_t> palette;
  if (paletted) {
    // A `coloursUsed` of 0 means the full palette: 16 colours for 4 bits, for example.
    const std::uint32_t maxColours = 1u << bits;
    if (coloursUsed == 0) coloursUsed = maxColours;
    if (coloursUsed > maxColours) return std::nullopt;
    // Dividing the space left, instead of multiplying the count by 4, keeps a huge `coloursUsed`
    // from overflowing.
    if ((image.size() - at) / 4 < coloursUsed) return std::nullopt;
    for (std::uint32_t i = 0; i < coloursUsed; ++i, at += 4) {
      // Palette entries are blue, green, red and one unused byte, always opaque.
      palette.push_back(Argb(255, image[at + 2], image[at + 1], image[at]));
    }
  }

  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  // Rows are padded to four bytes: 5 pixels of 4 bits are 20 bits, so (20 + 31) / 32 * 4 = 4
  // bytes.
  const std::size_t colourStride = (w * bits + 31) / 32 * 4;
  const std::size_t maskStride = (w + 31) / 32 * 4;
  // With both sides at most 256 and at most 32 bits a pixel, these products stay small.
  if (image.size() - at < colourStride * h + maskStride * h) return std::nullopt;
  const std::size_t colourStart = at;
  const std::size_t maskStart = at + colourStride * h;

  IconImage result;
  result.width = width;
  result.height = height;
  result.argb.resize(w * h);
  bool anyAlpha = false;
  for (std::size_t row = 0; row < h; ++row) {
    const std::size_t y = h - 1 - row;  // stored bottom-up
    const std::size_t line = colourStart + row * colourStride;
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t pixel = 0;
      if (paletted) {
        const std::size_t bitOffset = x * bits;
        const std::uint8_t byte = image[line + bitOffset / 8];
        // The leftmost pixel sits in a byte's high bits: for 4 bits and x = 1 the offset is 4, the
        // shift 8 - 4 - 4 = 0, so the low nibble.
        const unsigned shift = 8 - bits - static_cast<unsigned>(bitOffset % 8);
        const unsigned index = (byte >> shift) & ((1u << bits) - 1);
        // The palette can be shorter than 1 << bits when `coloursUsed` is smaller, so an index
        // past it fails the entry.
        if (index >= palette.size()) return std::nullopt;
        pixel = palette[index];
      } else {
        const std::size_t p = line + x * (bits / 8);
        const std::uint8_t alpha = bits == 32 ? image[p + 3] : 255;
        anyAlpha = anyAlpha || (bits == 32 && alpha != 0);
        pixel = Argb(alpha, image[p + 2], image[p + 1], image[p]);
      }
      result.argb[y * w + x] = pixel;
    }
  }

  // A 32-bit image whose alpha is not all zero carries its own transparency;
  // everything else takes it from the mask.
  if (bits == 32 && anyAlpha) return result;
  for (std::size_t row = 0; row < h; ++row) {
    const std::size_t y = h - 1 - row;
    const std::size_t line = maskStart + row * maskStride;
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t& pixel = result.argb[y * w + x];
      // Mask bits are read from the high bit down; a set bit hides the pixel, which keeps its
      // colour but gets alpha 0.
      const bool hidden = (image[line + x / 8] >> (7 - x % 8)) & 1;
      pixel = hidden ? (pixel & 0x00FFFFFFu) : (pixel | 0xFF000000u);
    }
  }
  return result;
}

}  // namespace

std::vector<IconImage> DecodeIco(std::span<const std::uint8_t> file) {
  if (file.size() < kDirectorySize) return {};
  const std::size_t entries = Le16(file, 4);
  if (Le16(file, 0) != 0 || Le16(file, 2) != 1 || entries == 0) return {};
  // Dividing avoids overflowing `entries * kEntrySize`.
  if ((file.size() - kDirectorySize) / kEntrySize < entries) return {};
  std::vector<IconImage> images;
  for (std::size_t i = 0; i < entries; ++i) {
    // A damaged entry only drops itself, so the result can be empty even for a valid directory.
    if (auto image = DecodeEntry(file, kDirectorySize + i * kEntrySize)) {
      images.push_back(std::move(*image));
    }
  }
  return images;
}

}  // namespace platform
