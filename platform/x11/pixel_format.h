// How a TrueColor visual packs red, green and blue into a pixel value, from
// its channel masks. Pure: no display needed.
#pragma once

#include <array>
#include <cstdint>

#include "platform/drawing/image.h"

namespace platform::x11 {

class PixelFormat {
 public:
  PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask);

  // The pixel value of a 0x00BBGGRR colour; channels narrower than 8 bits
  // keep their high bits, wider ones are scaled up.
  // Inline: every tick packs a few hundred pixels.
  unsigned long Pack(Colour colour) const {
    // The common visual (8 bits a channel, red high): red and blue change places.
    if (redHigh8_) return ((colour & 0xFFU) << 16) | (colour & 0xFF00U) | ((colour >> 16) & 0xFFU);
    return packed_[0][Red(colour)] | packed_[1][Green(colour)] | packed_[2][Blue(colour)];
  }

 private:
  struct Channel {
    unsigned shift = 0;
    unsigned bits = 0;
    unsigned long Pack(std::uint8_t value) const;
  };
  static Channel FromMask(unsigned long mask);
  Channel red_;
  Channel green_;
  Channel blue_;
  // Each channel's 256 packed values: packing a pixel is three look-ups.
  std::array<std::array<unsigned long, 256>, 3> packed_{};
  bool redHigh8_ = false;  // masks 0xFF0000, 0xFF00, 0xFF
};

}  // namespace platform::x11
