// The settings file on POSIX systems: single entries read and written with
// the rules of the Windows profile calls (platform/profile.h). A settings
// file beside an executable the user cannot write (a system-wide install) is
// kept per user, as Windows keeps them for programs in its protected
// folders: the user's own copy (user_copy.h), once there, is read and written
// in place of the file beside the executable; it is made, from that file, by
// the first write that may not go beside the executable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

// The entry's value in the settings file at `path` (a POSIX path); nothing
// when there is no such entry or no file to read.
std::optional<std::string> ReadSetting(const std::string& path, std::string_view section,
                                       std::string_view key);

// Sets the entry; false when it could not be stored.
bool WriteSetting(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value);

}  // namespace platform::posix
