// The separator of the system's own paths: the settings file's path is built
// with it, so each system is handed a path in its own form.
#pragma once

namespace platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace platform
