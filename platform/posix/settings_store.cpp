/*
 * Implements the settings store's file calls on POSIX by handing each one to the helpers in
 * files.h and user_copy.h. ReadSetting and WriteSetting build a PosixSettingsFiles for the single
 * call and run the platform-wide settings logic over it.
 */
#include "platform/posix/settings_store.h"

#include <unistd.h>

#include "platform/posix/files.h"
#include "platform/posix/user_copy.h"

namespace platform::posix {

std::optional<std::string> PosixSettingsFiles::Read(const std::string& path) {
  return ReadWholeFile(path);
}

bool PosixSettingsFiles::Exists(const std::string& path) {
  // Anything the path reaches counts, a folder too, not only a regular file; the settings logic
  // relies on this to refuse to overwrite something it could not read.
  return ::access(path.c_str(), F_OK) == 0;
}

bool PosixSettingsFiles::IsRegularFile(const std::string& path) {
  return posix::IsRegularFile(path);
}

WriteResult PosixSettingsFiles::Replace(const std::string& path, const std::string& contents,
                                        bool userOnly) {
  // 0600 keeps a new per-user copy to its user alone; ReplaceFile still takes the umask off, and
  // an existing file keeps its own mode.
  return ReplaceFile(path, contents, userOnly ? 0600 : 0666);
}

bool PosixSettingsFiles::MakePrivateFolders(const std::string& folder) {
  return posix::MakePrivateFolders(folder);
}

std::optional<std::string> PosixSettingsFiles::PerUserPath(const std::string& path) {
  return posix::PerUserPath(path);
}

std::optional<std::string> ReadSetting(const std::string& path, std::string_view section,
                                       std::string_view key) {
  PosixSettingsFiles files;
  return platform::ReadSetting(files, path, section, key);
}

bool WriteSetting(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value) {
  PosixSettingsFiles files;
  return platform::WriteSetting(files, path, section, key, value);
}

}  // namespace platform::posix
