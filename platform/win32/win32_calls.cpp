// The Windows calls the program makes by name, forwarded to the real functions.
#include "platform/win32/win32_calls.h"

#include <cstring>
#include <string>

#include "platform/settings_store.h"
#include "platform/win32/settings_files.h"
#include "platform/win32/wide.h"

namespace platform::win32 {

namespace {

// Hwnd carries a window handle's bits in the program's own type, and the cast restores the Windows
// handle.
HWND ToHwnd(Hwnd window) {
  return reinterpret_cast<HWND>(window);  // NOLINT(performance-no-int-to-ptr)
}
HRGN ToHrgn(Hrgn region) {
  return reinterpret_cast<HRGN>(region);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

std::int32_t Win32Calls::SetWindowPos(Hwnd window, Hwnd insertAfter, std::int32_t x, std::int32_t y,
                                      std::int32_t cx, std::int32_t cy, std::uint32_t flags) {
  return ::SetWindowPos(ToHwnd(window), ToHwnd(insertAfter), x, y, cx, cy, flags);
}

// Goes through a Windows RECT and writes the caller's RECT only on success. A null pointer or a
// failed call returns 0 and leaves the caller's RECT untouched.
std::int32_t Win32Calls::GetWindowRect(Hwnd window, RECT* rect) {
  if (rect == nullptr) return 0;
  ::RECT r{};
  if (::GetWindowRect(ToHwnd(window), &r) == 0) return 0;
  *rect = {r.left, r.top, r.right, r.bottom};
  return 1;
}

// Same pattern as GetWindowRect: 1 with the point filled in, or 0 with it untouched.
std::int32_t Win32Calls::GetCursorPos(POINT* point) {
  if (point == nullptr) return 0;
  ::POINT p{};
  if (::GetCursorPos(&p) == 0) return 0;
  *point = {p.x, p.y};
  return 1;
}

std::int32_t Win32Calls::SetWindowRgn(Hwnd window, Hrgn region, std::int32_t redraw) {
  return ::SetWindowRgn(ToHwnd(window), ToHrgn(region), redraw);
}

std::int32_t Win32Calls::ReleaseCapture() {
  return ::ReleaseCapture();
}

std::intptr_t Win32Calls::SendMessageA(Hwnd window, std::uint32_t message, std::uintptr_t wParam,
                                       std::intptr_t lParam) {
  return ::SendMessageA(ToHwnd(window), message, wParam, lParam);
}

Hrgn Win32Calls::CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom) {
  return reinterpret_cast<Hrgn>(::CreateRectRgn(left, top, right, bottom));
}

std::int32_t Win32Calls::CombineRgn(Hrgn destination, Hrgn source1, Hrgn source2,
                                    std::int32_t mode) {
  return ::CombineRgn(ToHrgn(destination), ToHrgn(source1), ToHrgn(source2), mode);
}

std::int32_t Win32Calls::DeleteObject(Hrgn object) {
  return ::DeleteObject(ToHrgn(object));
}

// The profile calls on the program's own settings store, not Windows' own:
// the same file behaviour as on every other system (platform/profile.h).
std::uint32_t Win32Calls::GetPrivateProfileStringA(const char* section, const char* key,
                                                   const char* defaultValue, char* buffer,
                                                   std::uint32_t size, const char* file) {
  // A fresh settings-file set for each call. A null file reaches ReadProfileEntry as an empty
  // name.
  WindowsSettingsFiles files;
  return ReadProfileEntry(files, section, key, defaultValue, buffer, size,
                          file == nullptr ? "" : file);
}

std::int32_t Win32Calls::WritePrivateProfileStringA(const char* section, const char* key,
                                                    const char* value, const char* file) {
  WindowsSettingsFiles files;
  // Writes go through the same settings store as reads, again with a null file passed as an empty
  // name.
  return WriteProfileEntry(files, section, key, value, file == nullptr ? "" : file);
}

std::uint32_t Win32Calls::GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) {
  // A null path returns 0, the same value as any failed lookup.
  if (path == nullptr) return 0;
  const std::wstring wide = Utf16(path);
  // Starts with room for MAX_PATH wide characters and grows when Windows asks for more.
  std::wstring longPath(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetLongPathNameW(wide.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
    // 0 means Windows could not resolve the path, for example because it does not exist, and that
    // failure is passed on.
    if (n == 0) return 0;
    // A result below the buffer size is the length written, without its NUL. Otherwise n is the
    // size needed, NUL included. For example, a 299-character long path in a 260 buffer returns
    // 300, and the loop retries with 300.
    if (n < longPath.size()) {
      longPath.resize(n);
      break;
    }
    longPath.resize(n);  // n: the size needed
  }
  // The UTF-8 form can be longer in bytes than the wide form for non-ASCII names. A size equal to
  // the text's length leaves no room for the NUL, so it too counts as not fitting.
  const std::string utf8 = Utf8(longPath);
  // Like the Windows call: the size needed, NUL included, when it does not fit.
  if (buffer == nullptr || utf8.size() >= size) return static_cast<std::uint32_t>(utf8.size() + 1);
  // When the text fits, it is copied with its NUL and the length without the NUL is returned. For
  // example, "C:\Tools\a.x" copies 13 bytes and returns 12.
  std::memcpy(buffer, utf8.c_str(), utf8.size() + 1);
  return static_cast<std::uint32_t>(utf8.size());
}

}  // namespace platform::win32
