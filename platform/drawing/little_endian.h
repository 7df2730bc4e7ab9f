// Reading the little-endian numbers of Windows file formats (.bmp, .ico).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// The 16- and 32-bit numbers at byte `at`; the caller has checked that they
// lie inside `bytes`.
inline std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
inline std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace platform
