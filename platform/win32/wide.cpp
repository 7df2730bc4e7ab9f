/*
 * Converts between UTF-8 and UTF-16, each with two Windows calls. The first call has no output
 * buffer and returns the length needed. The second call fills a string of exactly that length.
 */
#include "platform/win32/wide.h"

#include <windows.h>

namespace platform::win32 {

std::wstring Utf16(const std::string& utf8) {
  // Empty input returns at once, because the conversion call fails on a zero length.
  if (utf8.empty()) return {};
  // Passing the length explicitly counts no terminating NUL, so n is the character count alone.
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(), n,
                        nullptr, nullptr);
  return utf8;
}

}  // namespace platform::win32
