/*
 * Works out where a user's own copy of a settings file lives: its file name under a tobbelin
 * folder of the config home. The home comes from the arguments given or, in the second overload,
 * from XDG_CONFIG_HOME, HOME and the password database, in that order.
 */
#include "platform/posix/user_copy.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform::posix {

namespace {

bool Absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// The home folder of the process's user in the password database.
std::string PasswordHome() {
  // A fixed buffer: if the entry needs more, getpwuid_r fails and the home is empty.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || !Absolute(found->pw_dir)) {
    return {};
  }
  return found->pw_dir;
}

// Drops trailing slashes but keeps a lone root: "/home/u//" becomes "/home/u", while "/" stays
// "/".
std::string Trimmed(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Avoids a doubled slash at the root: Join("/", "x") gives "/x".
std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::optional<std::string> PerUserPath(const std::string& settingsPath, const char* xdgConfigHome,
                                       const char* home) {
  const auto slash = settingsPath.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? settingsPath : settingsPath.substr(slash + 1);
  // A path ending in '/' has an empty name, so there is nothing to copy.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::string config;
  if (Absolute(xdgConfigHome)) {
    config = Trimmed(xdgConfigHome);
  } else if (Absolute(home)) {
    config = Join(Trimmed(home), ".config");
  } else {
    return std::nullopt;
  }
  // Example: "/opt/app/app.ini" with no XDG_CONFIG_HOME and home "/home/u/" gives
  // "/home/u/.config/tobbelin/app.ini".
  return Join(Join(config, "tobbelin"), name);
}

std::optional<std::string> PerUserPath(const std::string& settingsPath) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");  // NOLINT(concurrency-mt-unsafe)
  const char* home = std::getenv("HOME");            // NOLINT(concurrency-mt-unsafe)
  std::string fromPasswd;
  // fromPasswd must outlive the call below, since home points into it; an empty result is not
  // absolute, so without an absolute XDG_CONFIG_HOME the answer is nothing.
  if (!Absolute(home)) {
    fromPasswd = PasswordHome();
    home = fromPasswd.c_str();
  }
  return PerUserPath(settingsPath, xdg, home);
}

}  // namespace platform::posix
