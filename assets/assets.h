// The watcher window's picture and icon, built into the executable.
#pragma once

#include <cstdint>
#include <span>

namespace assets {

// The dog's head: an uncompressed 24-bit .bmp, 277 x 220, black background.
std::span<const std::uint8_t> PictureBmp();
// The same head rendered for screens of twice the density: 554 x 440, its
// outline following the 1x outline (tools/artwork/README.md).
std::span<const std::uint8_t> Picture2xBmp();
// The eyes icon: a .ico with a 32 x 32, 16-colour image and its mask, and a
// 64 x 64 image with alpha.
std::span<const std::uint8_t> IconIco();

}  // namespace assets
