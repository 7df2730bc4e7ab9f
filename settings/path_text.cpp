/*
 * Path helpers that touch no file system: appending a separator once, proper casing, and the
 * settings path beside an executable.
 */
#include "settings/path_text.h"

#include "platform/base/failure.h"
#include "platform/text/convert.h"

namespace settings {

std::string& AppendSeparator(std::string& path, char separator) {
  if (path.empty() || path.back() != separator) path += separator;
  return path;
}

std::string ProperCase(std::string path, char separator) {
  const auto isWordStart = [separator](char c) {
    return c == ' ' || c == '-' || c == '(' || c == '_' || c == separator;
  };
  // Each character is cased by its already rewritten left neighbour; word-start characters have no
  // case, so the rewrite never changes the outcome.
  for (std::size_t i = 1; i < path.size(); ++i) {
    const std::string one(1, path[i]);
    path[i] = (isWordStart(path[i - 1]) ? platform::UCase(one) : platform::LCase(one))[0];
  }
  // Cased last because it has no neighbour; an empty path is returned unchanged.
  if (!path.empty()) path[0] = platform::UCase(path.substr(0, 1))[0];
  return path;
}

std::string IniPathFor(const std::string& exePath) {
  if (exePath.size() < 3) {
    platform::Fail(platform::Failure::Kind::InvalidValue, "path too short for an extension");
  }
  return exePath.substr(0, exePath.size() - 3) + "ini";
}

}  // namespace settings
