// The settings file on any system: single entries read and written with the
// rules of the Windows profile calls (profile.h), and where the file is kept.
// A settings file the user cannot write (beside an executable in a protected
// or system-wide folder) is kept per user: the user's own copy, once there,
// is read and written in its place; the first write that may not go beside
// the executable makes it, from the file there. The system's files come
// through SettingsFiles, which each backend implements on its own calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class WriteResult {
  kWritten,
  kNotPermitted,  // the file or its folder may not be written by this user
  kFailed,        // anything else: not a regular file, a full disc, ...
};

// What the settings store needs of a system's files. Paths are the system's
// own, texts UTF-8.
class SettingsFiles {
 public:
  virtual ~SettingsFiles() = default;
  // The file's bytes; nothing when it is missing or cannot be read as a file.
  virtual std::optional<std::string> Read(const std::string& path) = 0;
  // True when anything is there: a file, a folder, ...
  virtual bool Exists(const std::string& path) = 0;
  // True for a regular file.
  virtual bool IsRegularFile(const std::string& path) = 0;
  // Replaces the file's contents in one step (a new file renamed over the
  // old), so that a reader sees the old or the new bytes, never a mix.
  // `userOnly`: a new file is for its user alone (the user's own copy).
  virtual WriteResult Replace(const std::string& path, const std::string& contents,
                              bool userOnly) = 0;
  // Creates the folder and the missing folders above it, each new one for
  // its user alone. True when the folder is there afterwards.
  virtual bool MakePrivateFolders(const std::string& folder) = 0;
  // The user's own copy of the settings file at `path`; nothing where the
  // user has no usable folder for it.
  virtual std::optional<std::string> PerUserPath(const std::string& path) = 0;
};

// The entry's value in the settings file at `path`; nothing when there is no
// such entry or no file to read.
std::optional<std::string> ReadSetting(SettingsFiles& files, const std::string& path,
                                       std::string_view section, std::string_view key);

// Sets the entry; false when it could be stored neither in the file nor in
// the user's own copy.
bool WriteSetting(SettingsFiles& files, const std::string& path, std::string_view section,
                  std::string_view key, std::string_view value);

// The profile calls on the settings store, with the Windows signatures: the
// value (else `defaultValue`) cut to fit `buffer` and the number of bytes
// copied; 1 when the entry was stored, 0 when not. `path` is the system's.
std::uint32_t ReadProfileEntry(SettingsFiles& files, const char* section, const char* key,
                               const char* defaultValue, char* buffer, std::uint32_t size,
                               const std::string& path);
std::int32_t WriteProfileEntry(SettingsFiles& files, const char* section, const char* key,
                               const char* value, const std::string& path);

}  // namespace platform
