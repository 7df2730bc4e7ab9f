// The Windows calls the program makes by name (SetWindowPos, CreateRectRgn,
// GetPrivateProfileStringA, ...), with their Windows signatures in the
// program's own types (win_types.h). The program makes them through
// platform/win_api.h, on the current runtime's window system. The Windows
// backend forwards them to the real functions; elsewhere
// emulated::EmulatedCalls gives them the same effects on the window system's
// windows and on POSIX files.
// Every call may raise platform::Failure when it cannot be made.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace platform {

class WindowsCalls {
 public:
  virtual ~WindowsCalls() = default;

  // --- Windows user interface ---
  virtual std::int32_t SetWindowPos(Hwnd window, Hwnd insertAfter, std::int32_t x, std::int32_t y,
                                    std::int32_t cx, std::int32_t cy, std::uint32_t flags) = 0;
  virtual std::int32_t GetWindowRect(Hwnd window, RECT* rect) = 0;
  virtual std::int32_t GetCursorPos(POINT* point) = 0;
  virtual std::int32_t SetWindowRgn(Hwnd window, Hrgn region, std::int32_t redraw) = 0;
  virtual std::int32_t ReleaseCapture() = 0;
  virtual std::intptr_t SendMessageA(Hwnd window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam) = 0;

  // --- Windows graphics ---
  virtual Hrgn CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) = 0;
  virtual std::int32_t CombineRgn(Hrgn destination, Hrgn source1, Hrgn source2,
                                  std::int32_t mode) = 0;
  virtual std::int32_t DeleteObject(Hrgn object) = 0;

  // --- Windows kernel (ANSI forms) ---
  virtual std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                                 const char* defaultValue, char* buffer,
                                                 std::uint32_t size, const char* file) = 0;
  virtual std::int32_t WritePrivateProfileStringA(const char* section, const char* key,
                                                  const char* value, const char* file) = 0;
  virtual std::uint32_t GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) = 0;
};

}  // namespace platform
