// Texts between the program, which speaks UTF-8 on every system, and
// Windows' wide (UTF-16) functions, which take any path a user can name.
#pragma once

#include <string>

namespace platform::win32 {

// Bytes that are not UTF-8 become U+FFFD (and so name no file).
std::wstring Utf16(const std::string& utf8);
std::string Utf8(const std::wstring& utf16);

}  // namespace platform::win32
