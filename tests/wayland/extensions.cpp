/*
 * Queries GNOME Shell over the session's bus, and drives the tests' notification server through
 * files. Info and ShellMajor call the Shell's extensions interface and fall back to defaults
 * (state 0, major 0) when a call fails. EnabledExtensions runs gsettings as a client of the
 * session and returns what it printed. NotificationServer reads the JSON lines the server writes
 * into the session folder. Invoke writes a request there and signals the server's process to act
 * on it.
 */
#include "tests/wayland/extensions.h"

#include <systemd/sd-bus.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/fixture/child.h"
#include "tests/support/folders.h"
#include "tests/wayland/bus.h"

namespace tobbelin::test::wayland {

ExtensionInfo Info(Session& session, const std::string& uuid) {
  sd_bus_message* reply = nullptr;
  ExtensionInfo info;
  // The reply is an a{sv} dictionary. Each entry is entered, its key read, its variant read or
  // skipped, and the entry left.
  if (sd_bus_call_method(session.Bus(), "org.gnome.Shell", "/org/gnome/Shell",
                         "org.gnome.Shell.Extensions", "GetExtensionInfo", nullptr, &reply, "s",
                         uuid.c_str()) >= 0 &&
      sd_bus_message_enter_container(reply, 'a', "{sv}") >= 0) {
    // Stays positive while entries remain and gives 0 at the end of the array.
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
      const char* key = nullptr;
      const char* text = nullptr;
      sd_bus_message_read(reply, "s", &key);
      const std::string name = key != nullptr ? key : "";
      if (name == "state") {
        // The state arrives as a double inside the variant.
        sd_bus_message_read(reply, "v", "d", &info.state);
      } else if ((name == "error" || name == "path") &&
                 sd_bus_message_read(reply, "v", "s", &text) >= 0) {
        (name == "error" ? info.error : info.path) = text;
      } else {
        // Variants of other keys are skipped so that the next entry can be entered.
        sd_bus_message_skip(reply, "v");
      }
      sd_bus_message_exit_container(reply);
    }
  }
  // Also reached when the call failed, leaving the defaults.
  sd_bus_message_unref(reply);
  return info;
}

int ShellMajor(Session& session) {
  sd_bus_message* reply = nullptr;
  const char* version = nullptr;
  int major = 0;
  if (sd_bus_get_property(session.Bus(), "org.gnome.Shell", "/org/gnome/Shell",
                          "org.gnome.Shell.Extensions", "ShellVersion", nullptr, &reply,
                          "s") >= 0 &&
      sd_bus_message_read(reply, "s", &version) >= 0) {
    // stoi takes the leading digits, so "48.1" gives 48; it throws if the version does not start
    // with a number.
    major = std::stoi(version);
  }
  sd_bus_message_unref(reply);
  return major;
}

std::string EnabledExtensions(Session& session) {
  std::vector<std::string> environment = session.ClientEnvironment();
  // HOME points into the session folder.
  environment.insert(environment.end(),
                     {"PATH=/usr/bin:/bin", "HOME=" + (session.folder() / "home").string()});
  const auto out = session.folder() / "gsettings.txt";
  // Removed first so that an earlier run's output is never read back in place of this one's.
  std::filesystem::remove(out);
  Child tool({{"/usr/bin/gsettings", "get", "org.gnome.shell", "enabled-extensions"},
              environment,
              session.folder().string(),
              out.string()});
  // Waits up to 10 s for gsettings to exit before reading its output.
  tool.WaitExit(std::chrono::seconds(10));
  return FileText(out);
}

void NotificationServer::Read() {
  // One JSON object a line, as notifications.py writes it: read with the
  // few patterns it needs (its texts hold no quotes or escapes).
  shown_.clear();
  std::istringstream lines(FileText(session_.folder() / "notifications"));
  // Matches "key": value, where the value is a number, a quoted text or a bracketed list, as in
  // "id": 5, "summary": "Hi" or "actions": ["open", "Open"].
  const std::regex field("\"(id|summary|body|actions)\": (\\d+|\"[^\"]*\"|\\[[^\\]]*\\])");
  const std::regex text("\"([^\"]*)\"");
  for (std::string line; std::getline(lines, line);) {
    // Every line becomes one entry, even one with no matching field, which keeps id 0.
    Shown shown{};
    for (std::sregex_iterator m(line.begin(), line.end(), field), end; m != end; ++m) {
      const std::string key = (*m)[1];
      const std::string value = (*m)[2];
      if (key == "id") {
        shown.id = static_cast<std::uint32_t>(std::stoul(value));
      } else if (key == "actions") {
        for (std::sregex_iterator t(value.begin(), value.end(), text); t != end; ++t) {
          // Each quoted text in the list is taken in order, giving key, label, key, label.
          shown.actions.push_back((*t)[1]);
        }
      } else {
        (key == "summary" ? shown.summary : shown.body) = value.substr(1, value.size() - 2);
      }
    }
    shown_.push_back(shown);
  }
}

void NotificationServer::Serve(std::chrono::milliseconds span, std::size_t count) {
  const auto end = std::chrono::steady_clock::now() + span;
  // Reads at least once, then every 20 ms until `count` entries are seen or `span` has passed; the
  // default count of SIZE_MAX waits out the whole span.
  for (Read(); shown_.size() < count && std::chrono::steady_clock::now() < end; Read()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void NotificationServer::Invoke(std::uint32_t id, const std::string& key) {
  // The temporary stream is flushed and closed at the end of this statement, so the request is
  // complete before the signal.
  std::ofstream(session_.folder() / "invoke") << id << " " << key << "\n";
  // The pid comes from a file the server writes into the session folder.
  const pid_t server = std::stoi(FileText(session_.folder() / "notifications.pid"));
  if (::kill(server, SIGUSR1) != 0) throw std::runtime_error("no notification server");
}

}  // namespace tobbelin::test::wayland
