/*
 * Gives the calls of WindowsCalls their effects through the pure virtual window primitives that a
 * backend supplies. Regions are kept as Region objects in a map keyed by handle, with handles
 * taken from a counter that starts at 0x100. CreateRectRgn adds an entry, CombineRgn edits one in
 * place, and SetWindowRgn or DeleteObject removes it. The settings and long-path calls build their
 * POSIX helpers afresh on each call and pass native paths on.
 */
#include "platform/emulated/emulated_calls.h"

#include <algorithm>
#include <cstring>

#include "platform/posix/files.h"
#include "platform/posix/settings_store.h"

namespace platform::emulated {

std::int32_t EmulatedCalls::SetWindowPos(Hwnd window, Hwnd insertAfter, std::int32_t x,
                                         std::int32_t y, std::int32_t /*cx*/, std::int32_t /*cy*/,
                                         std::uint32_t flags) {
  // Only topmost placement and the move take effect; cx and cy are unused, so the size never
  // changes here. MakeTopmost activates the window unless kSwpNoActivate is set.
  if (!IsWindow(window)) return 0;
  if (insertAfter == kHwndTopmost) MakeTopmost(window, (flags & kSwpNoActivate) == 0);
  if ((flags & kSwpNoMove) == 0) MoveWindow(window, x, y);
  return 1;
}

std::int32_t EmulatedCalls::GetWindowRect(Hwnd window, RECT* rect) {
  if (rect == nullptr || !IsWindow(window)) return 0;
  const POINT at = WindowPosition(window);
  const SIZE size = WindowSize(window);
  *rect = {at.x, at.y, at.x + size.cx, at.y + size.cy};
  return 1;
}

std::int32_t EmulatedCalls::GetCursorPos(POINT* point) {
  if (point == nullptr) return 0;
  *point = PointerPosition();
  return 1;
}

std::int32_t EmulatedCalls::SetWindowRgn(Hwnd window, Hrgn region, std::int32_t /*redraw*/) {
  if (!IsWindow(window)) return 0;
  // Handle 0 gives the window back its whole rectangle.
  if (region == 0) {
    ApplyShape(window, nullptr);
    return 1;
  }
  // An unknown handle fails with 0. This includes a handle already handed to a window, because it
  // was erased then.
  const auto it = regions_.find(region);
  if (it == regions_.end()) return 0;
  ApplyShape(window, &it->second);
  regions_.erase(it);  // the window owns it now
  return 1;
}

std::int32_t EmulatedCalls::ReleaseCapture() {
  ReleasePointer();
  return 1;
}

std::intptr_t EmulatedCalls::SendMessageA(Hwnd window, std::uint32_t message, std::uintptr_t wParam,
                                          std::intptr_t /*lParam*/) {
  // Only a left-button press on the caption does anything: it starts a move that follows the
  // pointer. Every message returns 0.
  if (IsWindow(window) && message == kWmNcLButtonDown && wParam == kHtCaption) BeginMove(window);
  return 0;
}

Hrgn EmulatedCalls::CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) {
  // Like the Windows call, accept the corners in either order.
  const Hrgn handle = nextRegion_++;
  regions_[handle] = Region::Rect(std::min(left, right), std::min(top, bottom),
                                  std::max(left, right), std::max(top, bottom));
  return handle;
}

std::int32_t EmulatedCalls::CombineRgn(Hrgn destination, Hrgn source1, Hrgn source2,
                                       std::int32_t mode) {
  const auto d = regions_.find(destination);
  const auto a = regions_.find(source1);
  const auto b = regions_.find(source2);
  // Only the OR mode is handled. Any other mode, or any unknown handle, returns kRgnError and
  // leaves every region unchanged.
  if (mode != kRgnOr || d == regions_.end() || a == regions_.end() || b == regions_.end()) {
    return kRgnError;
  }
  // When destination is source1, the union is built in place. Otherwise the union replaces
  // destination; this also covers destination equal to source2, because the right-hand side is
  // computed before the assignment.
  if (destination == source1) {
    d->second.Add(b->second);
  } else {
    d->second = Region::Union(a->second, b->second);
  }
  return d->second.Complexity();
}

std::int32_t EmulatedCalls::DeleteObject(Hrgn object) {
  // Returns 1 when a live handle was removed and 0 for an unknown one.
  return regions_.erase(object) == 1 ? 1 : 0;
}

std::uint32_t EmulatedCalls::GetPrivateProfileStringA(const char* section, const char* key,
                                                      const char* defaultValue, char* buffer,
                                                      std::uint32_t size, const char* file) {
  posix::PosixSettingsFiles files;
  // A null file name is passed on as an empty path.
  return ReadProfileEntry(files, section, key, defaultValue, buffer, size,
                          file == nullptr ? "" : posix::NativePath(file));
}

std::int32_t EmulatedCalls::WritePrivateProfileStringA(const char* section, const char* key,
                                                       const char* value, const char* file) {
  posix::PosixSettingsFiles files;
  return WriteProfileEntry(files, section, key, value,
                           file == nullptr ? "" : posix::NativePath(file));
}

std::uint32_t EmulatedCalls::GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) {
  if (path == nullptr) return 0;
  const auto longPath = posix::LongPath(path);
  // A path that LongPath cannot resolve returns 0.
  if (!longPath) return 0;
  // Like the Windows call: the size needed, NUL included, when it does not fit.
  if (buffer == nullptr || longPath->size() >= size) {
    return static_cast<std::uint32_t>(longPath->size() + 1);
  }
  std::memcpy(buffer, longPath->c_str(), longPath->size() + 1);
  return static_cast<std::uint32_t>(longPath->size());
}

}  // namespace platform::emulated
