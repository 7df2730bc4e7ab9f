// The GNOME Shell extension as installed from the build tree is the form the
// running shell loads: GNOME 45 and later load extensions only as ES
// modules, and refuse one whose metadata does not name their version.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <string>

#include "tests/fixture/wait.h"
#include "tests/support/folders.h"
#include "tests/wayland/session.h"

namespace tobbelin::test::wayland {
namespace {

using namespace std::chrono_literals;

struct ExtensionInfo {
  double state = -1;  // 1: enabled and running
  std::string error;
  std::string path;  // its folder
};

ExtensionInfo Info(Session& session) {
  sd_bus_message* reply = nullptr;
  ExtensionInfo info;
  if (sd_bus_call_method(session.Bus(), "org.gnome.Shell", "/org/gnome/Shell",
                         "org.gnome.Shell.Extensions", "GetExtensionInfo", nullptr, &reply, "s",
                         "pointer@tobbelin.invalid") >= 0 &&
      sd_bus_message_enter_container(reply, 'a', "{sv}") >= 0) {
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
      const char* key = nullptr;
      const char* text = nullptr;
      sd_bus_message_read(reply, "s", &key);
      const std::string name = key != nullptr ? key : "";
      if (name == "state") {
        sd_bus_message_read(reply, "v", "d", &info.state);
      } else if ((name == "error" || name == "path") &&
                 sd_bus_message_read(reply, "v", "s", &text) >= 0) {
        (name == "error" ? info.error : info.path) = text;
      } else {
        sd_bus_message_skip(reply, "v");
      }
      sd_bus_message_exit_container(reply);
    }
  }
  sd_bus_message_unref(reply);
  return info;
}

int ShellMajorVersion(Session& session) {
  sd_bus_message* reply = nullptr;
  const char* version = nullptr;
  int major = 0;
  if (sd_bus_get_property(session.Bus(), "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                          "ShellVersion", nullptr, &reply, "s") >= 0 &&
      sd_bus_message_read(reply, "s", &version) >= 0) {
    major = std::stoi(version);
  }
  sd_bus_message_unref(reply);
  return major;
}

TEST(GnomeExtensionTest, TheInstalledFormRunsInTheSessionsShell) {
  Session session({"gnome-extension", Compositor::Gnome, {{1280, 800}}, /*extensionEnabled=*/true});
  const int major = ShellMajorVersion(session);
  ASSERT_GE(major, 43);
  ExtensionInfo info;
  const bool running = WaitUntil(
      [&] {
        info = Info(session);
        return info.state == 1;
      },
      5s);
  EXPECT_TRUE(running) << "GNOME Shell " << major << ": state " << info.state << ", error "
                       << info.error << "\n"
                       << session.Log();
  const std::string script = FileText(info.path + "/extension.js");
  EXPECT_EQ(script.find("export default") != std::string::npos, major >= 45)
      << "GNOME Shell " << major << " got " << info.path;
}

}  // namespace
}  // namespace tobbelin::test::wayland
