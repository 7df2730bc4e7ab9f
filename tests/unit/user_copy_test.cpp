// Where a user's own copy of a settings file lives.
#include "platform/posix/user_copy.h"

#include <gtest/gtest.h>

namespace tobbelin::test {
namespace {

using platform::posix::PerUserPath;

// The XDG directory is used only when it is set, non-empty and absolute, and its trailing slashes
// are dropped. Otherwise the directory is HOME/.config, and a HOME of / gives /.config. In every
// case the subdirectory is tobbelin and the file keeps its own base name. A missing or relative
// HOME, or a path with no file name, gives no path.
TEST(PerUserPath, FollowsTheBaseDirectoryRules) {
  const struct {
    const char* name;
    const char* file;
    const char* xdg;  // XDG_CONFIG_HOME; nullptr: unset
    const char* home;
    const char* expected;  // nullptr: no copy
  } cases[] = {
      {"XDG_CONFIG_HOME", "/usr/bin/tobbelin.ini", "/home/ann/conf", "/home/ann",
       "/home/ann/conf/tobbelin/tobbelin.ini"},
      {"unset", "/usr/bin/tobbelin.ini", nullptr, "/home/ann",
       "/home/ann/.config/tobbelin/tobbelin.ini"},
      {"empty", "/usr/bin/tobbelin.ini", "", "/home/ann",
       "/home/ann/.config/tobbelin/tobbelin.ini"},
      {"relative: ignored", "/usr/bin/tobbelin.ini", "conf", "/home/ann",
       "/home/ann/.config/tobbelin/tobbelin.ini"},
      {"trailing slashes", "/usr/bin/tobbelin.ini", "/home/ann/conf//", "/home/ann",
       "/home/ann/conf/tobbelin/tobbelin.ini"},
      {"home at the root", "/usr/bin/tobbelin.ini", nullptr, "/", "/.config/tobbelin/tobbelin.ini"},
      {"a renamed executable's file", "/opt/dog/Watch.ini", nullptr, "/home/ann",
       "/home/ann/.config/tobbelin/Watch.ini"},
      {"no home", "/usr/bin/tobbelin.ini", nullptr, nullptr, nullptr},
      {"a relative home", "/usr/bin/tobbelin.ini", nullptr, "ann", nullptr},
      {"no file name", "/usr/bin/", nullptr, "/home/ann", nullptr},
      {"no path", "", nullptr, "/home/ann", nullptr},
  };
  for (const auto& c : cases) {
    const auto path = PerUserPath(c.file, c.xdg, c.home);
    if (c.expected == nullptr) {
      // value_or prints whatever path came back when none was expected.
      EXPECT_FALSE(path.has_value()) << c.name << ": " << path.value_or("");
    } else {
      // Comparing the optional with the expected string also fails when no path came back.
      EXPECT_EQ(path, c.expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace tobbelin::test
