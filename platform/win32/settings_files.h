// The settings store (platform/system/settings_store.h) on Windows files, through
// the wide functions, so that any folder name works. A write goes to a new
// file beside the old one that is then moved over it (MoveFileExW), as on
// POSIX: every other line stays byte for byte and a crash leaves the old file
// whole. The user's own copy is %APPDATA%\Tobbelin\<the file's name>.
#pragma once

#include "platform/system/settings_store.h"

namespace platform::win32 {

class WindowsSettingsFiles final : public SettingsFiles {
 public:
  std::optional<std::string> Read(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool IsRegularFile(const std::string& path) override;
  WriteResult Replace(const std::string& path, const std::string& contents, bool userOnly) override;
  bool MakePrivateFolders(const std::string& folder) override;
  std::optional<std::string> PerUserPath(const std::string& path) override;
};

}  // namespace platform::win32
