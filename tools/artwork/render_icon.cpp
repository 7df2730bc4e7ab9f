// Writes the program icon: a pair of eyes, as a 32 x 32 image in 16 colours
// with a mask and as a 64 x 64 image with an alpha channel, for screens of
// twice the density.
//
//   g++ -std=c++17 -O2 -o /tmp/render_icon tools/artwork/render_icon.cpp
//   /tmp/render_icon assets/eyes.ico
//
// The 32 x 32 picture is drawn below as text, one character a pixel, so that
// it can be edited by hand. The 64 x 64 one is the same eyes drawn from
// shapes at that size, 8 x 8 samples a pixel, so that its edges are smooth.
// The output is the same byte for byte on every run.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kLargeSize = 64;

// The standard 16-colour VGA palette, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// One eye, 14 x 10. '.' is see-through; K black, G grey, L light grey,
// W white, B blue, D dark blue.
constexpr std::array<const char*, 10> kEye = {
    "....KKKKKK....",  //
    "..KKLLWWWWKK..",  //
    ".KLWWBBBBWWWK.",  //
    "KWWWBBDDBBWWWK",  //
    "KWWBBWDDDBBWWK",  //
    "GWWBBDDDDBBWWG",  //
    "GWWWBBDDBBWWWG",  //
    ".GWWWBBBBWWWG.",  //
    "..GGWWWWWWGG..",  //
    "....GGGGGG....",  //
};
constexpr int kEyeWidth = 14;
constexpr int kTop = 10;                       // first row of the eyes
constexpr std::array<int, 2> kLeft = {1, 17};  // first column of each eye

int PaletteIndex(char c) {
  switch (c) {
    case 'K':
      return 0;
    case 'L':
      return 7;
    case 'G':
      return 8;
    case 'W':
      return 15;
    case 'B':
      return 12;
    case 'D':
      return 4;
    default:
      return -1;  // see-through
  }
}

// The 64 x 64 eyes: the same layout at twice the size, in coordinates where
// pixel (x, y) covers x .. x + 1. Each eye fills the box its 32 x 32 twin
// covers, doubled: 28 x 20 pixels from row 20.
constexpr double kLargeTop = 2.0 * kTop;
constexpr double kHalfWidth = kEyeWidth;  // half of 2 x 14
constexpr double kHalfHeight = 10;
constexpr double kRim = 2;  // the outline, as thick as one pixel of the small icon
constexpr double kIrisRadius = 7;
constexpr double kPupilRadius = 3.6;
constexpr double kGlintRadius = 1.6;

// The colour of the eyes at a point, 0xRRGGBB, or -1 where they are not.
std::int64_t EyeColour(double x, double y) {
  for (int left : kLeft) {
    const double cx = 2.0 * left + kHalfWidth, cy = kLargeTop + kHalfHeight;
    const double u = x - cx, v = y - cy;
    auto inside = [&](double shrink) {
      const double a = u / (kHalfWidth - shrink), b = v / (kHalfHeight - shrink);
      return a * a + b * b <= 1;
    };
    if (!inside(0)) continue;
    // The upper lid's edge is black, the lower grey, as in the small icon.
    if (!inside(kRim)) return v < 0 ? 0x000000 : 0x808080;
    const double r = std::hypot(u, v);
    if (std::hypot(u + 3, v + 2.4) <= kGlintRadius) return 0xFFFFFF;  // the catch-light
    if (r <= kPupilRadius) return 0x000080;
    if (r <= kIrisRadius) return 0x0000FF;
    // The shadow of the lid along the upper-left rim.
    if (!inside(2 * kRim) && u < -1 && v < 0) return 0xC0C0C0;
    return 0xFFFFFF;
  }
  return -1;
}

// 0xAARRGGBB with straight alpha, rows from the top: each pixel is the
// mean colour of the samples on the eyes, its alpha their share.
std::vector<std::uint32_t> DrawLarge() {
  constexpr int kSamples = 8;
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(kLargeSize) * kLargeSize, 0);
  for (int y = 0; y < kLargeSize; ++y) {
    for (int x = 0; x < kLargeSize; ++x) {
      unsigned count = 0, r = 0, g = 0, b = 0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          const std::int64_t c = EyeColour(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples);
          if (c < 0) continue;
          ++count;
          r += (c >> 16) & 0xFF;
          g += (c >> 8) & 0xFF;
          b += c & 0xFF;
        }
      }
      if (count == 0) continue;
      const unsigned total = kSamples * kSamples;
      const unsigned alpha = (255 * count + total / 2) / total;
      auto mean = [&](unsigned sum) { return (sum + count / 2) / count; };
      argb[static_cast<std::size_t>(y) * kLargeSize + x] =
          (alpha << 24) | (mean(r) << 16) | (mean(g) << 8) | mean(b);
    }
  }
  return argb;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A BITMAPINFOHEADER of an icon image; the height counts the colour rows
// and the mask rows.
void PutInfoHeader(std::vector<std::uint8_t>& out, int size, int bits, std::uint32_t dataSize,
                   std::uint32_t colours) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(size));
  Put32(out, static_cast<std::uint32_t>(size * 2));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, dataSize);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, colours);
  Put32(out, 0);
}

// Mask rows, bottom-up, most significant bit first; 1 is see-through.
template <class SeeThrough>
void PutMask(std::vector<std::uint8_t>& out, int size, const SeeThrough& seeThrough) {
  const int stride = (size + 31) / 32 * 4;
  for (int y = size - 1; y >= 0; --y) {
    for (int byte = 0; byte < stride; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = byte * 8 + bit;
        if (x < size && seeThrough(x, y)) bits |= static_cast<std::uint8_t>(0x80 >> bit);
      }
      out.push_back(bits);
    }
  }
}

// The 32 x 32 image: 16 colours and the mask.
std::vector<std::uint8_t> SmallImage() {
  // Palette index per pixel, -1 for see-through; rows from the top.
  std::array<std::array<int, kSize>, kSize> pixels{};
  for (auto& row : pixels) row.fill(-1);
  for (int y = 0; y < static_cast<int>(kEye.size()); ++y) {
    for (int x = 0; x < kEyeWidth; ++x) {
      for (int left : kLeft) pixels[kTop + y][left + x] = PaletteIndex(kEye[y][x]);
    }
  }
  constexpr std::uint32_t kColourStride = kSize / 2;  // 4 bits a pixel, already a multiple of 4
  constexpr std::uint32_t kMaskStride = 4;            // 1 bit a pixel, padded to 4 bytes
  std::vector<std::uint8_t> out;
  PutInfoHeader(out, kSize, 4, kColourStride * kSize + kMaskStride * kSize, 16);
  for (std::uint32_t rgb : kPalette) {
    out.push_back(static_cast<std::uint8_t>(rgb & 0xFF));
    out.push_back(static_cast<std::uint8_t>((rgb >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((rgb >> 16) & 0xFF));
    out.push_back(0);
  }
  // Colour rows, bottom-up, high nibble first; see-through pixels are index 0.
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; x += 2) {
      const int a = pixels[y][x] < 0 ? 0 : pixels[y][x];
      const int b = pixels[y][x + 1] < 0 ? 0 : pixels[y][x + 1];
      out.push_back(static_cast<std::uint8_t>((a << 4) | b));
    }
  }
  PutMask(out, kSize, [&](int x, int y) { return pixels[y][x] < 0; });
  return out;
}

// The 64 x 64 image: 32 bits a pixel (blue, green, red, alpha) and a mask
// for programs that ignore the alpha.
std::vector<std::uint8_t> LargeImage() {
  const std::vector<std::uint32_t> argb = DrawLarge();
  auto at = [&](int x, int y) { return argb[static_cast<std::size_t>(y) * kLargeSize + x]; };
  constexpr std::uint32_t kColourStride = kLargeSize * 4;
  constexpr std::uint32_t kMaskStride = kLargeSize / 8;  // already a multiple of 4
  std::vector<std::uint8_t> out;
  PutInfoHeader(out, kLargeSize, 32, kColourStride * kLargeSize + kMaskStride * kLargeSize, 0);
  for (int y = kLargeSize - 1; y >= 0; --y) {
    for (int x = 0; x < kLargeSize; ++x) Put32(out, at(x, y));  // B, G, R, A in the file
  }
  PutMask(out, kLargeSize, [&](int x, int y) { return (at(x, y) >> 24) == 0; });
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
    return 2;
  }
  struct Entry {
    int size, colours, bits;
    std::vector<std::uint8_t> image;
  };
  // The small image first: programs that read only one take the first.
  const std::array<Entry, 2> entries = {
      {{kSize, 16, 4, SmallImage()}, {kLargeSize, 0, 32, LargeImage()}}};

  std::vector<std::uint8_t> out;
  // Directory: reserved, type 1 (icon), the number of entries.
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(entries.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (const Entry& e : entries) {
    out.push_back(static_cast<std::uint8_t>(e.size));
    out.push_back(static_cast<std::uint8_t>(e.size));
    out.push_back(static_cast<std::uint8_t>(e.colours));
    out.push_back(0);  // reserved
    Put16(out, 1);     // planes
    Put16(out, static_cast<unsigned>(e.bits));
    Put32(out, static_cast<std::uint32_t>(e.image.size()));
    Put32(out, offset);  // where the image starts
    offset += static_cast<std::uint32_t>(e.image.size());
  }
  for (const Entry& e : entries) out.insert(out.end(), e.image.begin(), e.image.end());
  if (out.size() != offset) {
    std::fprintf(stderr, "internal error: wrote %zu bytes\n", out.size());
    return 1;
  }

  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
