// The settings store (platform/system/settings_store.h) on POSIX files: the user's
// own copy lives under the XDG config home (user_copy.h), made 0600 in
// folders of 0700.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system/settings_store.h"

namespace platform::posix {

class PosixSettingsFiles final : public SettingsFiles {
 public:
  std::optional<std::string> Read(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool IsRegularFile(const std::string& path) override;
  WriteResult Replace(const std::string& path, const std::string& contents, bool userOnly) override;
  bool MakePrivateFolders(const std::string& folder) override;
  std::optional<std::string> PerUserPath(const std::string& path) override;
};

// The entry's value in the settings file at `path` (a POSIX path); nothing
// when there is no such entry or no file to read.
std::optional<std::string> ReadSetting(const std::string& path, std::string_view section,
                                       std::string_view key);

// Sets the entry; false when it could not be stored.
bool WriteSetting(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value);

}  // namespace platform::posix
