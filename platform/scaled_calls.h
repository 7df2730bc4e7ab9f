// The Windows calls the program makes by name, in pixels of 1/96 inch, on a
// window system that counts device pixels. The positions the program reads
// (GetWindowRect, GetCursorPos) and sets (SetWindowPos) are converted at the
// scale of the window concerned; a shape it sets (SetWindowRgn) is first
// given to the window as it is, then, at a scale other than 1, replaced by
// its device form (device_shape.h), from what the program's regions hold.
// Everything else passes through unchanged. At scale 1 every call reaches
// the system exactly as the program made it.
#pragma once

#include <map>

#include "platform/region.h"
#include "platform/windows_calls.h"

namespace platform {

class Runtime;

class ScaledCalls final : public WindowsCalls {
 public:
  ScaledCalls(WindowsCalls& device, Runtime& runtime) : device_(device), runtime_(runtime) {}

  std::int32_t SetWindowPos(Hwnd window, Hwnd insertAfter, std::int32_t x, std::int32_t y,
                            std::int32_t cx, std::int32_t cy, std::uint32_t flags) override;
  std::int32_t GetWindowRect(Hwnd window, RECT* rect) override;
  std::int32_t GetCursorPos(POINT* point) override;
  std::int32_t SetWindowRgn(Hwnd window, Hrgn region, std::int32_t redraw) override;
  std::int32_t ReleaseCapture() override { return device_.ReleaseCapture(); }
  std::intptr_t SendMessageA(Hwnd window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
    return device_.SendMessageA(window, message, wParam, lParam);
  }
  Hrgn CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom) override;
  std::int32_t CombineRgn(Hrgn destination, Hrgn source1, Hrgn source2, std::int32_t mode) override;
  std::int32_t DeleteObject(Hrgn object) override;
  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* defaultValue, char* buffer, std::uint32_t size,
                                         const char* file) override {
    return device_.GetPrivateProfileStringA(section, key, defaultValue, buffer, size, file);
  }
  // A refused or failed write is told to the runtime (Runtime::NotStored).
  std::int32_t WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                          const char* file) override;
  std::uint32_t GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) override {
    return device_.GetLongPathNameA(path, buffer, size);
  }

  // The shape the program gave the window, at the window's scale now: after
  // the window went to a screen of another scale.
  void Reshape(Hwnd window);
  // The window is gone: its shape is forgotten.
  void Forget(Hwnd window) { shapes_.erase(window); }

 private:
  void ApplyAtScale(Hwnd window, const Region& shape);

  WindowsCalls& device_;
  Runtime& runtime_;
  // What each of the program's live regions holds, pixels of 1/96 inch;
  // none for one made by a union this does not follow.
  std::map<Hrgn, Region> regions_;
  // The shape the program last gave each window.
  std::map<Hwnd, Region> shapes_;
};

}  // namespace platform
