/*
 * Reads each channel's shift and width from its mask, then fills a table with every 8-bit value
 * already packed. Pack in the header then ORs three look-ups, or swaps bytes for the
 * 0xFF0000/0xFF00/0xFF layout.
 */
#include "platform/x11/pixel_format.h"

namespace platform::x11 {

PixelFormat::Channel PixelFormat::FromMask(unsigned long mask) {
  Channel channel;
  // Without this check, the loop below would never end on a zero mask; the channel keeps shift 0
  // and bits 0 and packs to 0.
  if (mask == 0) return channel;
  // Mask 0xF800 gives shift 11, then bits 5.
  while ((mask & 1UL) == 0) {
    mask >>= 1;
    ++channel.shift;
  }
  while ((mask & 1UL) != 0) {
    mask >>= 1;
    ++channel.bits;
  }
  return channel;
}

PixelFormat::PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask)
    : red_(FromMask(redMask)),
      green_(FromMask(greenMask)),
      blue_(FromMask(blueMask)),
      redHigh8_(redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF) {
  for (unsigned v = 0; v < 256; ++v) {
    const auto value = static_cast<std::uint8_t>(v);
    packed_[0][v] = red_.Pack(value);
    packed_[1][v] = green_.Pack(value);
    packed_[2][v] = blue_.Pack(value);
  }
}

unsigned long PixelFormat::Channel::Pack(std::uint8_t value) const {
  if (bits == 0) return 0;
  unsigned long scaled = value;
  if (bits < 8) {
    // For bits 5, 0xFF becomes 0xFF >> 3 = 0x1F, so the high bits are kept.
    scaled >>= 8 - bits;
  } else {
    // Repeat the bits so that 0xFF becomes all ones, not 0xFF00...
    for (unsigned have = 8; have < bits; have += 8) scaled = (scaled << 8) | value;
    // For bits 10, 0xFF is repeated to 0xFFFF, then shifted right by 16 - 10 = 6 to give 0x3FF.
    scaled >>= (bits + 7) / 8 * 8 - bits;
  }
  return scaled << shift;
}

}  // namespace platform::x11
