// Reading .ico files for the X11 window icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drawing/icon.h"

namespace tobbelin::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits of v low byte first, so 0x1234 becomes 0x34, 0x12; any higher bits are
// dropped.
void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
// Two Put16 calls with the low half first give a little-endian 32-bit value: 40 becomes 28 00 00
// 00.
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One image of an .ico: its size and bits for the directory, and its bytes.
struct Entry {
  // MakeIco copies width, height and bits into the image's 16-byte directory entry; image holds
  // the bytes that entry points at.
  int width, height, bits;
  Bytes image;
};

// `rows` are the stored colour rows (bottom-up, each already padded), `mask`
// the stored mask rows; `palette` is 0xRRGGBB.
Entry MakeImage(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
                const Bytes& rows, const Bytes& mask) {
  // Fields in write order: header size 40, width, height, planes 1, bits a pixel, compression 0,
  // image size, two zero resolutions, colours used, important colours 0. The palette and the pixel
  // rows follow directly.
  Bytes image;
  Put32(image, 40);
  Put32(image, static_cast<std::uint32_t>(width));
  // The stored height counts the colour rows and the mask rows together. For 2 x 2 it stores 4;
  // "odd stored height" in RejectsDamagedFiles overwrites this field.
  Put32(image, static_cast<std::uint32_t>(height * 2));
  Put16(image, 1);
  Put16(image, static_cast<unsigned>(bits));
  Put32(image, 0);
  Put32(image, static_cast<std::uint32_t>(rows.size() + mask.size()));
  Put32(image, 0);
  Put32(image, 0);
  // Colours used is the palette's length, so a test can give a palette longer than the bit count
  // allows.
  Put32(image, static_cast<std::uint32_t>(palette.size()));
  Put32(image, 0);
  for (std::uint32_t rgb : palette) Put32(image, rgb);  // stored B, G, R, 0
  // The colour rows and then the mask rows follow the palette with no gap, so the tests' byte
  // offsets depend on this order.
  image.insert(image.end(), rows.begin(), rows.end());
  image.insert(image.end(), mask.begin(), mask.end());
  return {width, height, bits, image};
}

// An .ico holding `entries` in this order.
Bytes MakeIco(const std::vector<Entry>& entries) {
  // The 6-byte file header is reserved word 0, type 1 and the entry count; RejectsDamagedFiles
  // edits each of these.
  Bytes file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, static_cast<unsigned>(entries.size()));
  // The first image starts after the header and all directory entries: one entry gives 22, two
  // give 38.
  auto offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const Entry& e : entries) {
    file.push_back(static_cast<std::uint8_t>(e.width));
    file.push_back(static_cast<std::uint8_t>(e.height));
    // The colour-count byte and the reserved byte are both written as 0.
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, static_cast<unsigned>(e.bits));
    Put32(file, static_cast<std::uint32_t>(e.image.size()));
    Put32(file, offset);
    // Each image starts where the one before it ends, which matches the back-to-back insertion
    // below, in entry order.
    offset += static_cast<std::uint32_t>(e.image.size());
  }
  for (const Entry& e : entries) file.insert(file.end(), e.image.begin(), e.image.end());
  return file;
}

// An .ico with one image.
Bytes MakeIco(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
              const Bytes& rows, const Bytes& mask) {
  return MakeIco({MakeImage(width, height, bits, palette, rows, mask)});
}

// 2 x 2, 24 bits: bottom row blue, green; top row red, white. The top-left
// pixel is masked.
Bytes TwoByTwo24() {
  // Each 24-bit pixel is stored B, G, R. Two pixels take 6 bytes, padded to 8 so that each row is
  // a multiple of 4.
  const Bytes rows = {0xFF, 0, 0,    0,    0xFF, 0,    0, 0,   // bottom: blue, green, pad
                      0,    0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};  // top: red, white, pad
  // The mask has one bit a pixel, leftmost pixel in the high bit, and each row is padded to 4
  // bytes, bottom row first.
  const Bytes mask = {0x00, 0, 0, 0, 0x80, 0, 0, 0};           // bottom row clear, top-left masked
  return MakeIco(2, 2, 24, {}, rows, mask);
}

TEST(DecodeIco, ReadsTrueColourRowsFromTheTop) {
  const auto icons = platform::DecodeIco(TwoByTwo24());
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].width, 2);
  EXPECT_EQ(icons[0].height, 2);
  // The rows come out top first. The masked red pixel keeps its colour with alpha 0, and the
  // unmasked pixels get alpha 0xFF.
  EXPECT_EQ(icons[0].argb,
            (std::vector<std::uint32_t>{0x00FF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00}));
}

TEST(DecodeIco, ReadsPalettedPixelsHighNibbleFirst) {
  // 3 x 1, 4 bits: indices 1, 2, 0 (one pad nibble, then padding to 4 bytes).
  const Bytes rows = {0x12, 0x00, 0, 0};
  const Bytes mask = {0x20, 0, 0, 0};  // the third pixel is masked
  const auto icons =
      platform::DecodeIco(MakeIco(3, 1, 4, {0x000000, 0x123456, 0xABCDEF}, rows, mask));
  ASSERT_EQ(icons.size(), 1u);
  // Byte 0x12 gives indices 1 and 2; the high nibble of the next byte gives index 0. That pixel is
  // black and, being masked, has alpha 0.
  EXPECT_EQ(icons[0].argb, (std::vector<std::uint32_t>{0xFF123456, 0xFFABCDEF, 0x00000000}));

  // At 8 bits each pixel is one index byte; index 1 picks 0x0000FF, and the row is padded to 4
  // bytes.
  const auto eightBit =
      platform::DecodeIco(MakeIco(1, 1, 8, {0x000000, 0x0000FF}, {1, 0, 0, 0}, {0, 0, 0, 0}));
  ASSERT_EQ(eightBit.size(), 1u);
  EXPECT_EQ(eightBit[0].argb, std::vector<std::uint32_t>{0xFF0000FF});
}

TEST(DecodeIco, ThirtyTwoBitsKeepTheirAlphaUnlessItIsAllZero) {
  const Bytes mask = {0x80, 0, 0, 0};  // says: hidden
  // The bytes are B 0x30, G 0x20, R 0x10, A 0x80, read into 0x80102030; the set mask bit does not
  // override the nonzero alpha.
  const auto withAlpha = platform::DecodeIco(MakeIco(1, 1, 32, {}, {0x30, 0x20, 0x10, 0x80}, mask));
  ASSERT_EQ(withAlpha.size(), 1u);
  EXPECT_EQ(withAlpha[0].argb, std::vector<std::uint32_t>{0x80102030});

  const auto noAlpha = platform::DecodeIco(MakeIco(1, 1, 32, {}, {0x30, 0x20, 0x10, 0}, mask));
  ASSERT_EQ(noAlpha.size(), 1u);
  EXPECT_EQ(noAlpha[0].argb, std::vector<std::uint32_t>{0x00102030});
}

TEST(DecodeIco, RejectsDamagedFiles) {
  const Bytes good = TwoByTwo24();
  // Checking that the undamaged file decodes shows that each failure below comes from its own
  // change.
  ASSERT_EQ(platform::DecodeIco(good).size(), 1u);
  struct Case {
    std::string name;
    Bytes file;
  };
  std::vector<Case> cases;
  // Each edited case is a copy of the good file with one byte at offset at replaced.
  auto edited = [&](std::string name, std::size_t at, std::uint8_t value) {
    Bytes file = good;
    file[at] = value;
    cases.push_back({std::move(name), file});
  };
  cases.push_back({"empty", {}});
  cases.push_back({"directory only", Bytes(good.begin(), good.begin() + 6)});
  // The count is raised to 2 but the file is cut to 30 bytes, which is short of the 38 that two
  // directory entries need.
  cases.push_back({"more entries than the directory holds", [&] {
                     Bytes file = good;
                     file[4] = 2;
                     file.resize(6 + 16 + 8);
                     return file;
                   }()});
  cases.push_back({"truncated pixels", Bytes(good.begin(), good.end() - 1)});
  edited("not an icon (type 2, a cursor)", 2, 2);
  edited("reserved word set", 0, 1);
  edited("zero entries", 4, 0);
  // Offset 18 is the low byte of the entry's image offset; 0xF0 (240) points past the 86-byte
  // file.
  edited("image past the end", 6 + 12, 0xF0);
  // The image header starts at 22 (6 + 16). The height field is at +8, the bit count at +14,
  // compression at +16 and the header size at +0.
  edited("odd stored height", 22 + 8, 3);
  edited("16 bits a pixel", 22 + 14, 16);
  edited("compressed", 22 + 16, 1);
  edited("header size too small", 22, 12);
  {
    Bytes png = good;
    const Bytes signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The eight-byte PNG signature overwrites the start of the image header.
    std::copy(signature.begin(), signature.end(), png.begin() + 22);
    cases.push_back({"PNG entry", png});
  }
  // A palette of two colours has only indices 0 and 1, so index 2 is past it.
  cases.push_back({"palette index past the palette",
                   MakeIco(1, 1, 8, {0x000000, 0x0000FF}, {2, 0, 0, 0}, {0, 0, 0, 0})});
  // One bit a pixel allows two colours, but the header claims three.
  cases.push_back({"palette larger than the bits allow",
                   MakeIco(1, 1, 1, {0, 1, 2}, {0, 0, 0, 0}, {0, 0, 0, 0})});

  for (const Case& c : cases) {
    EXPECT_TRUE(platform::DecodeIco(c.file).empty()) << c.name;
  }
}

TEST(DecodeIco, ReadsEveryImageInTheFilesOrderLeavingOutThoseItCannotRead) {
  const Entry small = MakeImage(1, 1, 8, {0x000000, 0x0000FF}, {1, 0, 0, 0}, {0, 0, 0, 0});
  const Entry large = MakeImage(2, 2, 24, {},
                                {0, 0xFF, 0, 0xFF, 0, 0, 0, 0,   // bottom: green, blue, pad
                                 0, 0, 0xFF, 0, 0, 0xFF, 0, 0},  // top: red, red, pad
                                {0, 0, 0, 0, 0, 0, 0, 0});
  Entry png = large;
  const Bytes signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::copy(signature.begin(), signature.end(), png.image.begin());

  // Each image is decoded in its own size, and the results come back in directory order.
  const auto both = platform::DecodeIco(MakeIco({small, large}));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].width, 1);
  EXPECT_EQ(both[0].argb, std::vector<std::uint32_t>{0xFF0000FF});
  EXPECT_EQ(both[1].width, 2);
  EXPECT_EQ(both[1].argb,
            (std::vector<std::uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));

  // A PNG-compressed entry between them is left out; the others still count.
  const auto withPng = platform::DecodeIco(MakeIco({large, png, small}));
  ASSERT_EQ(withPng.size(), 2u);
  EXPECT_EQ(withPng[0].width, 2);
  EXPECT_EQ(withPng[1].width, 1);
}

}  // namespace
}  // namespace tobbelin::test
