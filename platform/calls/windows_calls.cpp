/*
 * Carries out the program's Windows calls on a WindowSystem, converting between the program's
 * 1/96-inch pixels and each window's device scale. Instances stack: a newly constructed one
 * becomes current, and destroying it brings back the one before. Each call runs through Made,
 * which shows the system's observer a description first and lets it refuse; a refused call returns
 * its failure value. Regions are Region objects behind handles counted up from 0x100. SetWindowRgn
 * moves a region into shapes_, where Reshape and ShownShape find it again at the window's current
 * scale.
 */
#include "platform/calls/windows_calls.h"

#include <algorithm>
#include <cstring>

#include "platform/base/failure.h"
#include "platform/geometry/device_shape.h"

namespace platform {

namespace {

// The innermost live instance; null when there is none, so Current raises Failure.
WindowsCalls* current = nullptr;

}  // namespace

WindowsCalls::WindowsCalls(WindowSystem& system, WindowScales& scales)
    : system_(system), scales_(scales), observer_(system.Observer()), previous_(current) {
  // The destructor restores previous_, so instances must be destroyed in the reverse order of
  // their construction.
  current = this;
}

WindowsCalls::~WindowsCalls() {
  current = previous_;
}

WindowsCalls& WindowsCalls::Current() {
  if (current == nullptr) Fail(Failure::Kind::Unreachable, "no window system");
  return *current;
}

template <class Describe, class Effect>
auto WindowsCalls::Made(Describe&& describe, Effect&& effect) -> std::optional<decltype(effect())> {
  // Without an observer the effect runs directly and no description is ever built.
  if (observer_ == nullptr) return effect();
  // Over calls Done on every exit, whether the call is refused, returns, or throws from Refuses or
  // the effect, so the observer always hears that the call ended.
  struct Over {
    CallObserver* observer;
    ~Over() { observer->Done(); }
  } over{observer_};
  // A refusal yields nullopt; each caller turns it into the Windows failure value through
  // value_or.
  if (observer_->Refuses(describe())) return std::nullopt;
  return effect();
}

// --- Windows user interface ---

std::int32_t WindowsCalls::SetWindowPos(Hwnd window, Hwnd insertAfter, std::int32_t x,
                                        std::int32_t y, std::int32_t cx, std::int32_t cy,
                                        std::uint32_t flags) {
  // The conversion happens before describe runs, so the observer records device pixels.
  const DeviceScale scale = scales_.ScaleOf(window);
  if (!scale.IsOne()) {
    x = scale.ToDevice(x);
    y = scale.ToDevice(y);
    cx = scale.ToDevice(cx);
    cy = scale.ToDevice(cy);
  }
  const auto describe = [&] {
    return WindowsCall{CallId::kSetWindowPos, {window, insertAfter, x, y, cx, cy, flags}};
  };
  // The size stays: the program never sets one.
  return Made(describe,
              [&]() -> std::int32_t {
                // An unknown window returns 0 and nothing is changed.
                if (!system_.IsWindow(window)) return 0;
                if (insertAfter == kHwndTopmost) {
                  // Activation is asked for unless kSwpNoActivate is set; the converted cx and cy
                  // are never used.
                  system_.MakeTopmost(window, (flags & kSwpNoActivate) == 0);
                }
                if ((flags & kSwpNoMove) == 0) system_.MoveFormWindow(window, x, y);
                return 1;
              })
      .value_or(0);
}

std::int32_t WindowsCalls::GetWindowRect(Hwnd window, RECT* rect) {
  const auto describe = [&] {
    return WindowsCall{CallId::kGetWindowRect, {window, PointerArg{rect}}};
  };
  const std::int32_t result = Made(describe, [&]() -> std::int32_t {
                                // A null rect or an unknown window returns 0 and leaves rect
                                // untouched.
                                if (rect == nullptr || !system_.IsWindow(window)) return 0;
                                const POINT at = system_.FormWindowPosition(window);
                                const SIZE size = system_.WindowSize(window);
                                *rect = {at.x, at.y, at.x + size.cx, at.y + size.cy};
                                return 1;
                              }).value_or(0);
  const DeviceScale scale = scales_.ScaleOf(window);
  // The conversion runs after Made and only on success, so a refused or failed call never reads
  // rect.
  if (result != 0 && !scale.IsOne()) {
    // The corner to the nearest pixel, the size as the program made it.
    const POINT corner = scale.ToPixels(POINT{rect->left, rect->top});
    *rect = {corner.x, corner.y, corner.x + scale.ToPixels(rect->right - rect->left),
             corner.y + scale.ToPixels(rect->bottom - rect->top)};
  }
  return result;
}

std::int32_t WindowsCalls::GetCursorPos(POINT* point) {
  const auto describe = [&] { return WindowsCall{CallId::kGetCursorPos, {PointerArg{point}}}; };
  const std::int32_t result = Made(describe, [&]() -> std::int32_t {
                                if (point == nullptr) return 0;
                                *point = system_.PointerPosition();
                                return 1;
                              }).value_or(0);
  // At the scale of the program's window: the program sets the pointer
  // against that window's rectangle, so both keep their direction.
  const DeviceScale scale = scales_.PointerScale();
  // Converted only on success: a refused call or a null point is left alone.
  if (result != 0 && !scale.IsOne()) *point = scale.ToPixels(*point);
  return result;
}

std::int32_t WindowsCalls::SetWindowRgn(Hwnd window, Hrgn region, std::int32_t redraw) {
  const auto describe = [&] {
    return WindowsCall{CallId::kSetWindowRgn, {window, region, redraw}};
  };
  // Stays false when the call is refused or fails, so ApplyAtScale below runs only once shapes_
  // holds the window's shape.
  bool atScale = false;
  const std::int32_t result = Made(describe, [&]() -> std::int32_t {
                                if (!system_.IsWindow(window)) return 0;
                                if (region == 0) {
                                  // A zero region drops the program's shape, and the window gets
                                  // back its whole rectangle.
                                  shapes_.erase(window);
                                  system_.SetWindowShape(window, nullptr);
                                  return 1;
                                }
                                const auto known = regions_.find(region);
                                // An unknown handle, or one already given to a window, returns 0.
                                if (known == regions_.end()) return 0;
                                // The region is the window's now: the program
                                // no longer has it.
                                Region& shape = shapes_[window] = std::move(known->second);
                                // From here the handle is gone: DeleteObject on it returns 0, and
                                // LiveRegions no longer counts it.
                                regions_.erase(known);
                                atScale = !scales_.ScaleOf(window).IsOne();
                                // At scale 1 the program's own region is applied directly.
                                if (!atScale) system_.SetWindowShape(window, &shape);
                                return 1;
                              }).value_or(0);
  // The device form is the scale's own step, as after a change of scale.
  if (atScale) ApplyAtScale(window, shapes_.at(window));
  return result;
}

std::int32_t WindowsCalls::ReleaseCapture() {
  const auto describe = [] { return WindowsCall{CallId::kReleaseCapture, {}}; };
  return Made(describe,
              [&]() -> std::int32_t {
                system_.ReleasePointer();
                return 1;
              })
      .value_or(0);
}

std::intptr_t WindowsCalls::SendMessageA(Hwnd window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
  const auto describe = [&] {
    return WindowsCall{CallId::kSendMessageA,
                       {window, message, static_cast<std::intmax_t>(wParam), lParam}};
  };
  // The one message the program sends: a press on the caption, which moves
  // the window.
  return Made(describe,
              [&]() -> std::intptr_t {
                if (message == kWmNcLButtonDown && wParam == kHtCaption &&
                    system_.IsWindow(window)) {
                  system_.BeginMove(window);
                }
                return 0;
              })
      .value_or(0);
}

// --- Windows graphics ---

Hrgn WindowsCalls::CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom) {
  const auto describe = [&] {
    return WindowsCall{CallId::kCreateRectRgn, {left, top, right, bottom}};
  };
  return Made(describe,
              [&] {
                // Like the Windows call, the corners in either order.
                const Hrgn handle = nextRegion_++;
                // For example, CreateRectRgn(10, 5, 0, 0) stores the rectangle from (0, 0) to (10,
                // 5).
                regions_[handle] = Region::Rect(std::min(left, right), std::min(top, bottom),
                                                std::max(left, right), std::max(top, bottom));
                return handle;
              })
      .value_or(0);
}

std::int32_t WindowsCalls::CombineRgn(Hrgn destination, Hrgn source1, Hrgn source2,
                                      std::int32_t mode) {
  const auto describe = [&] {
    return WindowsCall{CallId::kCombineRgn, {destination, source1, source2, mode}};
  };
  return Made(describe,
              [&]() -> std::int32_t {
                const auto d = regions_.find(destination);
                const auto a = regions_.find(source1);
                const auto b = regions_.find(source2);
                // Only kRgnOr is handled; any other mode, or an unknown handle, gives kRgnError
                // and changes nothing.
                if (mode != kRgnOr || d == regions_.end() || a == regions_.end() ||
                    b == regions_.end()) {
                  return kRgnError;
                }
                // When the destination is source1, source2 is added in place; otherwise the union
                // replaces the destination, which may itself be source2.
                if (destination == source1) {
                  d->second.Add(b->second);
                } else {
                  d->second = Region::Union(a->second, b->second);
                }
                // The Region's Complexity is returned as the call's result code.
                return d->second.Complexity();
              })
      .value_or(kRgnError);
}

std::int32_t WindowsCalls::DeleteObject(Hrgn object) {
  const auto describe = [&] { return WindowsCall{CallId::kDeleteObject, {object}}; };
  // Only a live handle is deleted; a handle given to a window through SetWindowRgn is no longer in
  // regions_ and returns 0.
  return Made(describe, [&]() -> std::int32_t { return regions_.erase(object) == 1 ? 1 : 0; })
      .value_or(0);
}

// --- Windows kernel ---

std::uint32_t WindowsCalls::GetPrivateProfileStringA(const char* section, const char* key,
                                                     const char* defaultValue, char* buffer,
                                                     std::uint32_t size, const char* file) {
  const auto describe = [&] {
    return WindowsCall{CallId::kGetPrivateProfileStringA,
                       {TextArg{section}, TextArg{key}, TextArg{defaultValue}, PointerArg{buffer},
                        size, TextArg{file}}};
  };
  if (const auto read = Made(describe, [&] {
        // A null file name is passed on as an empty name.
        return ReadProfileEntry(system_.Files(), section, key, defaultValue, buffer, size,
                                file == nullptr ? "" : file);
      })) {
    return *read;
  }
  // When refused, the buffer is still made an empty string if there is room, so a caller reading
  // it finds no old text.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return 0;
}

std::int32_t WindowsCalls::WritePrivateProfileStringA(const char* section, const char* key,
                                                      const char* value, const char* file) {
  const auto describe = [&] {
    return WindowsCall{CallId::kWritePrivateProfileStringA,
                       {TextArg{section}, TextArg{key}, TextArg{value}, TextArg{file}}};
  };
  // The name is copied before the call, so it can be recorded whether the write returns 0, is
  // refused, or raises Failure.
  const std::string named = file == nullptr ? "" : file;
  std::int32_t written = 0;
  try {
    written = Made(describe, [&] {
                return WriteProfileEntry(system_.Files(), section, key, value, named);
              }).value_or(0);
  } catch (const Failure&) {
    // Only the first file that failed is kept, and the Failure still goes on to the caller.
    if (!notStored_) notStored_ = named;
    throw;
  }
  if (written == 0 && !notStored_) notStored_ = named;
  return written;
}

std::uint32_t WindowsCalls::GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) {
  const auto describe = [&] {
    return WindowsCall{CallId::kGetLongPathNameA, {TextArg{path}, PointerArg{buffer}, size}};
  };
  return Made(describe,
              [&]() -> std::uint32_t {
                if (path == nullptr) return 0;
                const std::optional<std::string> longPath = system_.LongPath(path);
                if (!longPath) return 0;
                // Like the Windows call: the size needed, NUL included, when it
                // does not fit.
                if (buffer == nullptr || longPath->size() >= size) {
                  // For example, a 12-character path with size 12 returns 13 and leaves the buffer
                  // untouched.
                  return static_cast<std::uint32_t>(longPath->size() + 1);
                }
                std::memcpy(buffer, longPath->c_str(), longPath->size() + 1);
                // On success the return excludes the NUL, so 12 for that same path when size is 13
                // or more.
                return static_cast<std::uint32_t>(longPath->size());
              })
      .value_or(0);
}

// --- shapes at a scale ---

void WindowsCalls::Reshape(Hwnd window) {
  const auto known = shapes_.find(window);
  // A window the program gave no shape keeps its whole rectangle, and nothing is reapplied.
  if (known != shapes_.end()) ApplyAtScale(window, known->second);
}

std::optional<Region> WindowsCalls::ShownShape(Hwnd window) {
  const auto known = shapes_.find(window);
  if (known == shapes_.end()) return std::nullopt;
  // At scale 1 a copy of the program's own shape is returned unchanged.
  if (scales_.ScaleOf(window).IsOne()) return known->second;
  return AtScale(window, known->second);
}

void WindowsCalls::ApplyAtScale(Hwnd window, const Region& shape) {
  const Region device = AtScale(window, shape);
  system_.SetWindowShape(window, &device);
}

Region WindowsCalls::AtScale(Hwnd window, const Region& shape) {
  const Image* picture = scales_.DevicePicture(window);
  const Image none;
  // Without a kept picture an empty Image is used and the key colour is 0; otherwise the key is
  // the colour of the picture's top-left pixel.
  if (picture == nullptr) picture = &none;
  const Colour key = picture->width() > 0 && picture->height() > 0 ? picture->at(0, 0) : 0;
  return DeviceShape(shape, scales_.ScaleOf(window), *picture, key);
}

}  // namespace platform
