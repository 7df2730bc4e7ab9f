// The Windows calls as the program makes them, by name, on the current
// window system: SetWindowPos(hwnd, kHwndTopmost, ...) reads as it would on
// Windows, and runs on any backend.
#pragma once

#include "platform/calls/windows_calls.h"

namespace platform::api {

// Each wrapper below looks up the current WindowsCalls anew. Calls therefore go to the instance
// constructed last, and raise Failure::Unreachable while none exists.
inline WindowsCalls& Sys() {
  return WindowsCalls::Current();
}

// The coordinates are in pixels of 1/96 inch; WindowsCalls converts them to the window's device
// scale before acting.
inline std::int32_t SetWindowPos(Hwnd window, Hwnd insertAfter, std::int32_t x, std::int32_t y,
                                 std::int32_t cx, std::int32_t cy, std::uint32_t flags) {
  return Sys().SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
}
inline std::int32_t GetWindowRect(Hwnd window, RECT* rect) {
  return Sys().GetWindowRect(window, rect);
}
inline std::int32_t GetCursorPos(POINT* point) {
  return Sys().GetCursorPos(point);
}
inline std::int32_t SetWindowRgn(Hwnd window, Hrgn region, std::int32_t redraw) {
  return Sys().SetWindowRgn(window, region, redraw);
}
inline std::int32_t ReleaseCapture() {
  return Sys().ReleaseCapture();
}
inline std::intptr_t SendMessageA(Hwnd window, std::uint32_t message, std::uintptr_t wParam,
                                  std::intptr_t lParam) {
  // Only a caption press, kWmNcLButtonDown with kHtCaption, has an effect; the call returns 0
  // whatever the message.
  return Sys().SendMessageA(window, message, wParam, lParam);
}
inline Hrgn CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) {
  // The handle comes from WindowsCalls' own region table, or is 0 when the observer refuses the
  // call.
  return Sys().CreateRectRgn(left, top, right, bottom);
}
inline std::int32_t CombineRgn(Hrgn destination, Hrgn source1, Hrgn source2, std::int32_t mode) {
  return Sys().CombineRgn(destination, source1, source2, mode);
}
inline std::int32_t DeleteObject(Hrgn object) {
  return Sys().DeleteObject(object);
}
inline std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                              const char* defaultValue, char* buffer,
                                              std::uint32_t size, const char* file) {
  // A refused call still leaves an empty string in buffer when size allows, and returns 0.
  return Sys().GetPrivateProfileStringA(section, key, defaultValue, buffer, size, file);
}
inline std::int32_t WritePrivateProfileStringA(const char* section, const char* key,
                                               const char* value, const char* file) {
  // A write that returns 0 or raises Failure records the file's name, which NotStored() reports
  // afterwards.
  return Sys().WritePrivateProfileStringA(section, key, value, file);
}
inline std::uint32_t GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) {
  // Returns the length without the NUL when the path fits, otherwise the size needed including it.
  return Sys().GetLongPathNameA(path, buffer, size);
}

}  // namespace platform::api
