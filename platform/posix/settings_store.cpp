#include "platform/posix/settings_store.h"

#include <unistd.h>

#include "platform/posix/files.h"
#include "platform/posix/user_copy.h"
#include "platform/profile.h"

namespace platform::posix {

namespace {

// Sets the entry in the file at `path`, whose text so far is `text` (nothing:
// no file yet).
WriteResult StoreEntry(const std::string& path, const std::optional<std::string>& text,
                       std::string_view section, std::string_view key, std::string_view value,
                       mode_t newFileMode) {
  const std::string old = text.value_or("");
  const auto updated = profile::Set(old, section, key, value);
  if (!updated) return WriteResult::kFailed;
  if (*updated == old && text && !old.empty()) return WriteResult::kWritten;
  return ReplaceFile(path, *updated, newFileMode);
}

// The file's text; nothing when there is none. False when something is there
// that cannot be read as a file: it is never overwritten blind.
bool ReadExisting(const std::string& path, std::optional<std::string>& text) {
  text = ReadWholeFile(path);
  return text || ::access(path.c_str(), F_OK) != 0;
}

}  // namespace

std::optional<std::string> ReadSetting(const std::string& path, std::string_view section,
                                       std::string_view key) {
  std::string file = path;
  if (auto own = PerUserPath(path); own && IsRegularFile(*own)) file = std::move(*own);
  const auto text = ReadWholeFile(file);
  if (!text) return std::nullopt;
  return profile::Get(*text, section, key);
}

bool WriteSetting(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value) {
  const auto own = PerUserPath(path);
  std::optional<std::string> text;
  // Written where it will be read: the per-user copy once there is one.
  if (own && IsRegularFile(*own)) {
    if (!ReadExisting(*own, text)) return false;
    return StoreEntry(*own, text, section, key, value, 0600) == WriteResult::kWritten;
  }
  if (!ReadExisting(path, text)) return false;
  const WriteResult beside = StoreEntry(path, text, section, key, value, 0666);
  if (beside == WriteResult::kWritten) return true;
  if (beside != WriteResult::kNotPermitted || !own) return false;
  // The first write that may not go beside the executable: the per-user copy
  // starts as the file there (defaults an administrator put there stay).
  const std::string folder = own->substr(0, own->find_last_of('/'));
  if (!MakePrivateFolders(folder)) return false;
  return StoreEntry(*own, text, section, key, value, 0600) == WriteResult::kWritten;
}

}  // namespace platform::posix
