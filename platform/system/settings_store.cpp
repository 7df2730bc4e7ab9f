#include "platform/system/settings_store.h"

#include <algorithm>
#include <cstring>

#include "platform/text/profile.h"

namespace platform {

namespace {

// Sets the entry in the file at `path`, whose text so far is `text` (nothing:
// no file yet).
WriteResult StoreEntry(SettingsFiles& files, const std::string& path,
                       const std::optional<std::string>& text, std::string_view section,
                       std::string_view key, std::string_view value, bool userOnly) {
  const std::string old = text.value_or("");
  const auto updated = profile::Set(old, section, key, value);
  if (!updated) return WriteResult::kFailed;
  if (*updated == old && text && !old.empty()) return WriteResult::kWritten;
  return files.Replace(path, *updated, userOnly);
}

// The file's text; nothing when there is none. False when something is there
// that cannot be read as a file: it is never overwritten blind.
bool ReadExisting(SettingsFiles& files, const std::string& path, std::optional<std::string>& text) {
  text = files.Read(path);
  return text || !files.Exists(path);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> ReadSetting(SettingsFiles& files, const std::string& path,
                                       std::string_view section, std::string_view key) {
  std::string file = path;
  if (auto own = files.PerUserPath(path); own && files.IsRegularFile(*own)) file = std::move(*own);
  const auto text = files.Read(file);
  if (!text) return std::nullopt;
  return profile::Get(*text, section, key);
}

bool WriteSetting(SettingsFiles& files, const std::string& path, std::string_view section,
                  std::string_view key, std::string_view value) {
  const auto own = files.PerUserPath(path);
  std::optional<std::string> text;
  // Written where it will be read: the per-user copy once there is one.
  if (own && files.IsRegularFile(*own)) {
    if (!ReadExisting(files, *own, text)) return false;
    return StoreEntry(files, *own, text, section, key, value, true) == WriteResult::kWritten;
  }
  if (!ReadExisting(files, path, text)) return false;
  const WriteResult beside = StoreEntry(files, path, text, section, key, value, false);
  if (beside == WriteResult::kWritten) return true;
  if (beside != WriteResult::kNotPermitted || !own) return false;
  // The first write that may not go beside the executable: the per-user copy
  // starts as the file there (defaults an administrator put there stay).
  if (!files.MakePrivateFolders(FolderOf(*own))) return false;
  return StoreEntry(files, *own, text, section, key, value, true) == WriteResult::kWritten;
}

std::uint32_t ReadProfileEntry(SettingsFiles& files, const char* section, const char* key,
                               const char* defaultValue, char* buffer, std::uint32_t size,
                               const std::string& path) {
  if (buffer == nullptr || size == 0) return 0;
  std::string value = defaultValue == nullptr ? "" : defaultValue;
  if (section != nullptr && key != nullptr && !path.empty()) {
    if (auto found = ReadSetting(files, path, section, key)) value = std::move(*found);
  }
  const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<std::uint32_t>(n);
}

std::int32_t WriteProfileEntry(SettingsFiles& files, const char* section, const char* key,
                               const char* value, const std::string& path) {
  if (section == nullptr || key == nullptr || value == nullptr || path.empty()) return 0;
  return WriteSetting(files, path, section, key, value) ? 1 : 0;
}

}  // namespace platform
