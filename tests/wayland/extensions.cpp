#include "tests/wayland/extensions.h"

#include <systemd/sd-bus.h>

#include <stdexcept>
#include <thread>

#include "tests/fixture/child.h"
#include "tests/support/folders.h"
#include "tests/wayland/bus.h"

namespace tobbelin::test::wayland {

ExtensionInfo Info(Session& session, const std::string& uuid) {
  sd_bus_message* reply = nullptr;
  ExtensionInfo info;
  if (sd_bus_call_method(session.Bus(), "org.gnome.Shell", "/org/gnome/Shell",
                         "org.gnome.Shell.Extensions", "GetExtensionInfo", nullptr, &reply, "s",
                         uuid.c_str()) >= 0 &&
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

int ShellMajor(Session& session) {
  sd_bus_message* reply = nullptr;
  const char* version = nullptr;
  int major = 0;
  if (sd_bus_get_property(session.Bus(), "org.gnome.Shell", "/org/gnome/Shell",
                          "org.gnome.Shell.Extensions", "ShellVersion", nullptr, &reply,
                          "s") >= 0 &&
      sd_bus_message_read(reply, "s", &version) >= 0) {
    major = std::stoi(version);
  }
  sd_bus_message_unref(reply);
  return major;
}

std::string EnabledExtensions(Session& session) {
  std::vector<std::string> environment = session.ClientEnvironment();
  environment.insert(environment.end(),
                     {"PATH=/usr/bin:/bin", "HOME=" + (session.folder() / "home").string()});
  const auto out = session.folder() / "gsettings.txt";
  std::filesystem::remove(out);
  Child tool({{"/usr/bin/gsettings", "get", "org.gnome.shell", "enabled-extensions"},
              environment,
              session.folder().string(),
              out.string()});
  tool.WaitExit(std::chrono::seconds(10));
  return FileText(out);
}

NotificationServer::NotificationServer(Session& session)
    : bus_(OpenBus(session.Get("DBUS_SESSION_BUS_ADDRESS"))) {
  sd_bus_add_object(bus_, &object_, "/org/freedesktop/Notifications", OnNotify, this);
  // GNOME Shell 48 has a server of its own; this one takes its place.
  if (sd_bus_request_name(bus_, "org.freedesktop.Notifications", SD_BUS_NAME_REPLACE_EXISTING) <
      0) {
    CloseBus(bus_);
    throw std::runtime_error("org.freedesktop.Notifications has an owner that stays");
  }
}

NotificationServer::~NotificationServer() {
  sd_bus_slot_unref(object_);
  CloseBus(bus_);
}

int NotificationServer::OnNotify(sd_bus_message* call, void* self, sd_bus_error* /*error*/) {
  auto* server = static_cast<NotificationServer*>(self);
  if (sd_bus_message_is_method_call(call, "org.freedesktop.Notifications", "Notify") <= 0) {
    return 0;
  }
  const char* app = nullptr;
  std::uint32_t replaces = 0;
  const char* icon = nullptr;
  const char* summary = nullptr;
  const char* body = nullptr;
  char** actions = nullptr;
  Shown shown{static_cast<std::uint32_t>(server->shown_.size() + 1), "", "", {}};
  if (sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body) >= 0 &&
      sd_bus_message_read_strv(call, &actions) >= 0) {
    shown.summary = summary;
    shown.body = body;
    for (char** a = actions; a != nullptr && *a != nullptr; ++a) {
      shown.actions.emplace_back(*a);
      free(*a);  // NOLINT: sd-bus hands out malloc'ed strings
    }
    free(actions);  // NOLINT
  }
  server->shown_.push_back(shown);
  return sd_bus_reply_method_return(call, "u", shown.id);
}

void NotificationServer::Serve(std::chrono::milliseconds span, std::size_t count) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (shown_.size() < count && std::chrono::steady_clock::now() < end) {
    if (sd_bus_process(bus_, nullptr) > 0) continue;
    sd_bus_wait(bus_, 10'000);
  }
}

void NotificationServer::Invoke(std::uint32_t id, const std::string& key) {
  sd_bus_emit_signal(bus_, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                     "ActionInvoked", "us", id, key.c_str());
  sd_bus_emit_signal(bus_, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                     "NotificationClosed", "uu", id, 2u);
  sd_bus_flush(bus_);
}

}  // namespace tobbelin::test::wayland
