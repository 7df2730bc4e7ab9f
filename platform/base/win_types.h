// The handful of Windows-style types and constants the program's logic speaks
// in. Our own declarations, laid out as the Windows structures are, so the
// Windows backend can pass them straight through.
#pragma once

#include <cstdint>

namespace platform {

using Hwnd = std::intptr_t;  // a window's system handle; 0 is none
using Hrgn = std::intptr_t;  // a region handle; 0 is none

struct POINT {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct SIZE {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
};

// The Windows constants the program passes, named apart from <windows.h>'s
// macros for them (HWND_TOPMOST, SWP_NOSIZE, ...): a macro would replace a
// name of ours wherever that header came first.
inline constexpr Hwnd kHwndTopmost = -1;
inline constexpr std::uint32_t kSwpNoSize = 0x1;
inline constexpr std::uint32_t kSwpNoMove = 0x2;
inline constexpr std::uint32_t kSwpNoActivate = 0x10;
inline constexpr std::uint32_t kWmNcLButtonDown = 0xA1;
inline constexpr std::uintptr_t kHtCaption = 2;
inline constexpr std::int32_t kRgnOr = 2;
// CombineRgn's results.
inline constexpr std::int32_t kRgnError = 0;
inline constexpr std::int32_t kNullRegion = 1;
inline constexpr std::int32_t kSimpleRegion = 2;
inline constexpr std::int32_t kComplexRegion = 3;

}  // namespace platform
