#include "platform/gnome_offer/extension_guide.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/compositor/sd_bus_library.h"
#include "platform/posix/files.h"

namespace platform::gnome_offer {

namespace {

constexpr const char* kDbusName = "org.freedesktop.DBus";
constexpr const char* kDbusPath = "/org/freedesktop/DBus";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kShellName = "org.gnome.Shell";
constexpr const char* kShellPath = "/org/gnome/Shell";
constexpr const char* kExtensions = "org.gnome.Shell.Extensions";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): one thread
  return value != nullptr ? value : "";
}

// An XDG base folder: the variable when it holds an absolute path, else the
// home's `fallback`.
std::string BaseFolder(const char* variable, const char* fallback) {
  const std::string value = Environment(variable);
  if (value.starts_with('/')) return value;
  const std::string home = Environment("HOME");
  return home.empty() ? "" : home + "/" + fallback;
}

// Whether GNOME would find the extension `uuid` in its folders: the user's
// own (XDG_DATA_HOME) or every user's (XDG_DATA_DIRS).
bool OnDisk(const std::string& uuid) {
  std::string folders = BaseFolder("XDG_DATA_HOME", ".local/share");
  const std::string shared = Environment("XDG_DATA_DIRS");
  folders += ":" + (shared.empty() ? std::string("/usr/local/share:/usr/share") : shared);
  std::string_view rest = folders;
  while (!rest.empty()) {
    const std::string folder(rest.substr(0, rest.find(':')));
    rest.remove_prefix(std::min(rest.size(), folder.size() + 1));
    if (!folder.empty() &&
        posix::IsRegularFile(folder + "/gnome-shell/extensions/" + uuid + "/metadata.json")) {
      return true;
    }
  }
  return false;
}

// Both forms beside the executable, as a build tree has them; empty if not.
std::string BuiltForms() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  const std::filesystem::path forms = exe.parent_path() / "share/gnome-shell/extensions";
  return std::filesystem::exists(forms / kExtensionUuid / "metadata.json", error) ? forms.string()
                                                                                  : "";
}

std::string RememberedPath() {
  const std::string state = BaseFolder("XDG_STATE_HOME", ".local/state");
  return state.empty() ? "" : state + "/tobbelin/gnome-extension";
}

}  // namespace

struct GuideCallbacks {
  template <bool (ExtensionGuide::*handler)(sd_bus_message*)>
  static int To(sd_bus_message* message, void* self, sd_bus_error* /*error*/) {
    return (static_cast<ExtensionGuide*>(self)->*handler)(message) ? 1 : 0;
  }
};

ExtensionGuide::ExtensionGuide(const SdBusLibrary& bus, sd_bus* connection,
                               std::function<void(const std::string&)> say)
    : bus_(bus),
      connection_(connection),
      say_(std::move(say)),
      lookAt_(Clock::now() + kLookAfter) {}

void ExtensionGuide::Tick(Clock::time_point now, bool helperThere) {
  if (asked_ || now < lookAt_) return;
  asked_ = true;
  if (!helperThere) Ask();
}

void ExtensionGuide::Ask() {
  // Which login this is: the bus's own id and the Shell's process both
  // change when the user logs in again.
  const auto call = [&](const char* destination, const char* path, const char* interface,
                        const char* member, sd_bus_message_handler_t handler, const char* types,
                        auto... arguments) {
    if (bus_.call_method_async(connection_, nullptr, destination, path, interface, member, handler,
                               this, types, arguments...) >= 0) {
      ++waiting_;
    } else {
      failed_ = true;
    }
  };
  call(kDbusName, kDbusPath, kDbusName, "GetId", GuideCallbacks::To<&ExtensionGuide::OnBusId>, "");
  call(kDbusName, kDbusPath, kDbusName, "GetConnectionUnixProcessID",
       GuideCallbacks::To<&ExtensionGuide::OnShellPid>, "s", kShellName);
  call(kShellName, kShellPath, kProperties, "Get",
       GuideCallbacks::To<&ExtensionGuide::OnShellVersion>, "ss", kExtensions, "ShellVersion");
}

// The extension's state in the Shell: whether extensions are on, and what
// the Shell knows of the form it runs.
void ExtensionGuide::AskState() {
  facts_ = {};
  if (bus_.call_method_async(connection_, nullptr, kShellName, kShellPath, kProperties, "Get",
                             GuideCallbacks::To<&ExtensionGuide::OnUserExtensions>, this, "ss",
                             kExtensions, "UserExtensionsEnabled") >= 0) {
    ++waiting_;
  } else {
    failed_ = true;
  }
  if (bus_.call_method_async(connection_, nullptr, kShellName, kShellPath, kExtensions,
                             "GetExtensionInfo", GuideCallbacks::To<&ExtensionGuide::OnInfo>, this,
                             "s", ExtensionFor(shellMajor_)) >= 0) {
    ++waiting_;
  } else {
    failed_ = true;
  }
}

bool ExtensionGuide::OnBusId(sd_bus_message* reply) {
  const char* id = nullptr;
  if (bus_.message_is_method_error(reply, nullptr) == 0 &&
      bus_.message_read(reply, "s", &id) >= 0 && id != nullptr) {
    busId_ = id;
  }
  Answered();
  return false;
}

bool ExtensionGuide::OnShellPid(sd_bus_message* reply) {
  // No GNOME Shell on the bus: not GNOME, nothing to say.
  if (bus_.message_is_method_error(reply, nullptr) != 0 ||
      bus_.message_read(reply, "u", &shellPid_) < 0) {
    failed_ = true;
  }
  Answered();
  return false;
}

bool ExtensionGuide::OnShellVersion(sd_bus_message* reply) {
  const char* version = nullptr;
  if (bus_.message_is_method_error(reply, nullptr) != 0 ||
      bus_.message_read(reply, "v", "s", &version) < 0 || version == nullptr) {
    failed_ = true;
  } else {
    shellMajor_ = std::atoi(version);
    AskState();
  }
  Answered();
  return false;
}

bool ExtensionGuide::OnUserExtensions(sd_bus_message* reply) {
  int enabled = 1;
  if (bus_.message_is_method_error(reply, nullptr) == 0 &&
      bus_.message_read(reply, "v", "b", &enabled) >= 0) {
    facts_.userExtensionsEnabled = enabled != 0;
  }
  Answered();
  return false;
}

bool ExtensionGuide::OnInfo(sd_bus_message* reply) {
  // a{sv}: only "state" counts; a Shell that does not know the extension
  // answers an empty one.
  if (bus_.message_is_method_error(reply, nullptr) != 0 ||
      bus_.message_enter_container(reply, 'a', "{sv}") < 0) {
    failed_ = true;
  } else {
    while (bus_.message_enter_container(reply, 'e', "sv") > 0) {
      const char* key = nullptr;
      if (bus_.message_read(reply, "s", &key) < 0) break;
      if (std::string_view(key) == "state") {
        if (bus_.message_read(reply, "v", "d", &facts_.state) < 0) break;
      } else if (bus_.message_skip(reply, "v") < 0) {
        break;
      }
      bus_.message_exit_container(reply);
    }
  }
  Answered();
  return false;
}

void ExtensionGuide::Answered() {
  if (--waiting_ > 0) return;
  if (!failed_) Decide();
  pressing_ = false;
}

void ExtensionGuide::Decide() {
  const std::string uuid = ExtensionFor(shellMajor_);
  facts_.onDisk = OnDisk(uuid);
  facts_.shellMajor = shellMajor_;
  state_ = StateOf(facts_);
  if (pressing_) {
    Pressed();
    return;
  }
  remembered_ = ParseRemembered(posix::ReadWholeFile(RememberedPath()).value_or(""));
  const bool wanted = remembered_.wanted;
  const StartStep step = AtStart(state_, remembered_);
  if (wanted != remembered_.wanted) Remember();
  if (step == StartStep::TurnOn) Enable(/*withExtensions=*/false);
  if (step != StartStep::Offer) return;
  const Offer offer = OfferFor(state_, uuid, BuiltForms(), shellMajor_);
  say_(offer.line);
  if (!ShouldNotify(remembered_, busId_ + "/" + std::to_string(shellPid_), state_, shellMajor_)) {
    Remember();  // a "don't ask again" that no longer holds is forgotten
    return;
  }
  Remember();
  offered_ = state_;
  Notify(offer);
}

void ExtensionGuide::Pressed() {
  switch (AtPress(offered_, state_, remembered_)) {
    case PressStep::Nothing:
      say_(
          "the GNOME Shell extension's state changed since the notification; nothing was "
          "turned on");
      break;
    case PressStep::TurnOn:
      Enable(/*withExtensions=*/false);
      break;
    case PressStep::TurnOnWithExtensions:
      Enable(/*withExtensions=*/true);
      break;
    case PressStep::TurnOnAtNextLogin:
      Remember();
      break;
  }
}

void ExtensionGuide::Notify(const Offer& offer) {
  // Only the notification's own signals, from where it was shown.
  for (const char* member : {"ActionInvoked", "NotificationClosed"}) {
    const std::string match = std::string("type='signal',interface='") + kNotifications +
                              "',path='" + kNotificationsPath + "',member='" + member + "'";
    bus_.add_match_async(connection_, nullptr, match.c_str(),
                         GuideCallbacks::To<&ExtensionGuide::OnNotificationSignal>, nullptr, this);
  }
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
  // expire_timeout): one or two actions, a key and a label each; the desktop
  // entry names the program to GNOME.
  const auto notify = [&](unsigned strings, auto... actions) {
    bus_.call_method_async(connection_, nullptr, kNotifications, kNotificationsPath, kNotifications,
                           "Notify", GuideCallbacks::To<&ExtensionGuide::OnNotified>, this,
                           "susssasa{sv}i", "Tobbelin", 0u, "tobbelin", offer.summary.c_str(),
                           offer.body.c_str(), strings, actions..., 1u, "desktop-entry", "s",
                           "tobbelin", -1);
  };
  const auto& a = offer.actions;
  if (a.size() >= 2) {
    notify(4u, a[0].first.c_str(), a[0].second.c_str(), a[1].first.c_str(), a[1].second.c_str());
  } else if (a.size() == 1) {
    notify(2u, a[0].first.c_str(), a[0].second.c_str());
  } else {
    notify(0u);
  }
}

bool ExtensionGuide::OnNotified(sd_bus_message* reply) {
  const char* sender = bus_.message_get_sender(reply);
  if (bus_.message_is_method_error(reply, nullptr) == 0 &&
      bus_.message_read(reply, "u", &notification_) >= 0 && sender != nullptr) {
    notifier_ = sender;
  }
  return false;
}

bool ExtensionGuide::OnNotificationSignal(sd_bus_message* message) {
  const char* sender = bus_.message_get_sender(message);
  std::uint32_t id = 0;
  if (notification_ == 0 || sender == nullptr || notifier_ != sender ||
      bus_.message_read(message, "u", &id) < 0 || id != notification_) {
    return false;
  }
  if (bus_.message_is_signal(message, kNotifications, "NotificationClosed") > 0) {
    notification_ = 0;
    return false;
  }
  const char* action = nullptr;
  if (bus_.message_is_signal(message, kNotifications, "ActionInvoked") <= 0 ||
      bus_.message_read(message, "s", &action) < 0 || action == nullptr) {
    return false;
  }
  const std::string_view chosen = action;
  if (chosen == kEnableAction) {
    // Acted on only in the state it was pressed in: asked again first (a
    // notification can wait in the Shell's list for days).
    if (waiting_ > 0) return false;
    pressing_ = true;
    failed_ = false;
    AskState();
    if (waiting_ == 0) pressing_ = false;
  } else if (chosen == kQuietAction) {
    remembered_.quiet = StateName(offered_);
    remembered_.wanted = false;
    Remember();
  }
  return false;
}

void ExtensionGuide::Enable(bool withExtensions) {
  if (withExtensions) {
    bus_.call_method_async(connection_, nullptr, kShellName, kShellPath, kProperties, "Set",
                           nullptr, nullptr, "ssv", kExtensions, "UserExtensionsEnabled", "b", 1);
  }
  // Both forms: the one this Shell runs, and the other for the GNOME the
  // system may be upgraded to; each Shell leaves the one it cannot run. The
  // one it runs goes last: GNOME Shell 48 loads an extension twice, and then
  // cannot turn it off, when its list changes again while it loads it.
  const char* own = ExtensionFor(shellMajor_);
  const char* other =
      own == std::string_view(kExtensionUuid) ? kOlderExtensionUuid : kExtensionUuid;
  for (const char* uuid : {other, own}) {
    bus_.call_method_async(connection_, nullptr, kShellName, kShellPath, kExtensions,
                           "EnableExtension", nullptr, nullptr, "s", uuid);
  }
}

void ExtensionGuide::Remember() const {
  const std::string path = RememberedPath();
  if (path.empty() || !posix::MakePrivateFolders(posix::FolderOf(path))) return;
  static_cast<void>(posix::ReplaceFile(path, FormatRemembered(remembered_), 0600));
}

}  // namespace platform::gnome_offer
