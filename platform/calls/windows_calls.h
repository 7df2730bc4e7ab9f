// The Windows calls the program makes by name (SetWindowPos, CreateRectRgn,
// GetPrivateProfileStringA, ...), with their Windows signatures in the
// program's own types, carried out once for every backend on its
// WindowSystem. The program counts in pixels of 1/96 inch: the positions it
// reads (GetWindowRect, GetCursorPos) and sets (SetWindowPos) are converted
// here, at the scale of the window concerned, and a shape it sets
// (SetWindowRgn) goes to the window as it is at scale 1, as its device form
// (device_shape.h) at any other. Regions are Region objects behind handles;
// the profile calls work on the settings store, on the system's files.
// Every call may raise platform::Failure when it cannot be made.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/base/win_types.h"
#include "platform/calls/windows_call.h"
#include "platform/drawing/image.h"
#include "platform/geometry/device_scale.h"
#include "platform/geometry/region.h"
#include "platform/system/window_system.h"

namespace platform {

// The scale each window shows at, as the form runtime keeps it.
class WindowScales {
 public:
  virtual ~WindowScales() = default;
  virtual DeviceScale ScaleOf(Hwnd window) = 0;
  // The scale the pointer's position is read at.
  virtual DeviceScale PointerScale() = 0;
  // What the window shows as its kept picture, device pixels; nullptr for
  // none.
  virtual const Image* DevicePicture(Hwnd window) = 0;
};

class WindowsCalls {
 public:
  // The current calls from now until this is destroyed.
  WindowsCalls(WindowSystem& system, WindowScales& scales);
  ~WindowsCalls();
  WindowsCalls(const WindowsCalls&) = delete;
  WindowsCalls& operator=(const WindowsCalls&) = delete;

  // The calls platform/calls/win_api.h makes; raises Failure when there are none.
  static WindowsCalls& Current();

  // --- Windows user interface ---
  std::int32_t SetWindowPos(Hwnd window, Hwnd insertAfter, std::int32_t x, std::int32_t y,
                            std::int32_t cx, std::int32_t cy, std::uint32_t flags);
  std::int32_t GetWindowRect(Hwnd window, RECT* rect);
  std::int32_t GetCursorPos(POINT* point);
  std::int32_t SetWindowRgn(Hwnd window, Hrgn region, std::int32_t redraw);
  std::int32_t ReleaseCapture();
  std::intptr_t SendMessageA(Hwnd window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);

  // --- Windows graphics ---
  Hrgn CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  std::int32_t CombineRgn(Hrgn destination, Hrgn source1, Hrgn source2, std::int32_t mode);
  std::int32_t DeleteObject(Hrgn object);

  // --- Windows kernel (ANSI forms); texts are UTF-8 ---
  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* defaultValue, char* buffer, std::uint32_t size,
                                         const char* file);
  // A write refused or failed is kept (NotStored).
  std::int32_t WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                          const char* file);
  std::uint32_t GetLongPathNameA(const char* path, char* buffer, std::uint32_t size);

  // The settings file, as the program named it, that a write could not
  // store in first; nothing while every write went in.
  const std::optional<std::string>& NotStored() const { return notStored_; }
  // The shape the program gave the window, at the window's scale now: after
  // the window went to a screen of another scale.
  void Reshape(Hwnd window);
  // The shape the window shows now, device pixels: the program's at the
  // window's scale. None when the program gave it none (the whole rectangle).
  std::optional<Region> ShownShape(Hwnd window);
  // The window is gone: its shape is forgotten.
  void Forget(Hwnd window) { shapes_.erase(window); }
  // Region objects alive now (created and not yet deleted or given away).
  std::size_t LiveRegions() const { return regions_.size(); }

 private:
  // Carries out `effect` unless the observer, told of the call that
  // `describe` makes, refuses it: then nothing.
  template <class Describe, class Effect>
  auto Made(Describe&& describe, Effect&& effect) -> std::optional<decltype(effect())>;
  void ApplyAtScale(Hwnd window, const Region& shape);
  // `shape` (pixels of 1/96 inch) as the window shows it at its scale.
  Region AtScale(Hwnd window, const Region& shape);

  WindowSystem& system_;
  WindowScales& scales_;
  CallObserver* observer_;
  WindowsCalls* previous_;
  // What each of the program's live regions holds, pixels of 1/96 inch.
  std::map<Hrgn, Region> regions_;
  Hrgn nextRegion_ = 0x100;
  // The shape the program last gave each window.
  std::map<Hwnd, Region> shapes_;
  std::optional<std::string> notStored_;
};

}  // namespace platform
