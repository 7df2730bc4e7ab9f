// Where a user's own copy of a settings file lives, for settings files beside
// an executable the user cannot write (a system-wide install). Reads prefer
// that copy; writes go there once it exists or when the file beside the
// executable cannot be written.
#pragma once

#include <optional>
#include <string>

namespace platform::posix {

// The per-user copy of the settings file at `settingsPath` (a POSIX path):
// <config home>/tobbelin/<the file's name>, where the config home is
// `xdgConfigHome` when it is an absolute path, else `home`/.config (the XDG
// base directory rules). Nothing without a file name or a usable home.
std::optional<std::string> PerUserPath(const std::string& settingsPath, const char* xdgConfigHome,
                                       const char* home);

// The same, from this process's environment: XDG_CONFIG_HOME, HOME, and the
// user's home in the password database when HOME is unset.
std::optional<std::string> PerUserPath(const std::string& settingsPath);

}  // namespace platform::posix
