#include "platform/gnome_offer/extension_offer.h"

#include <sstream>

namespace platform::gnome_offer {

namespace {

constexpr const char* kWhy =
    "Under GNOME on Wayland Tobbelin sees the pointer only over some windows; its GNOME Shell "
    "extension lets the eyes follow it over every window. ";
constexpr const char* kOnlyX11 = "the eyes follow the pointer over X11 windows only: ";

}  // namespace

const char* ExtensionFor(int shellMajor) {
  return shellMajor >= 45 ? kExtensionUuid : kOlderExtensionUuid;
}

ExtensionState StateOf(const ShellFacts& facts) {
  const int state = static_cast<int>(facts.state);
  switch (state) {
    case 1:  // enabled
    case 8:  // enabling
      return ExtensionState::Active;
    case 2:  // disabled
    case 6:  // initialized: loaded, never enabled
    case 7:  // disabling
      return facts.userExtensionsEnabled ? ExtensionState::Off : ExtensionState::ExtensionsOff;
    case 0:
      return facts.onDisk ? ExtensionState::InstalledThisLogin : ExtensionState::NotInstalled;
    default:  // 3 error, 4 out of date, or one this program does not know
      return ExtensionState::Failed;
  }
}

std::string_view StateName(ExtensionState state) {
  switch (state) {
    case ExtensionState::Active:
      return "active";
    case ExtensionState::Off:
      return "off";
    case ExtensionState::ExtensionsOff:
      return "extensions-off";
    case ExtensionState::Failed:
      return "failed";
    case ExtensionState::InstalledThisLogin:
      return "installed-this-login";
    case ExtensionState::NotInstalled:
      return "not-installed";
  }
  return "";
}

Offer OfferFor(ExtensionState state, const std::string& uuid, const std::string& builtForms) {
  const std::string summary = "Let Tobbelin's eyes follow the pointer everywhere";
  const std::pair<std::string, std::string> quiet{kQuietAction, "Don't Ask Again"};
  switch (state) {
    case ExtensionState::Off:
      return {std::string(kOnlyX11) + "its GNOME Shell extension is off; turn it on with " +
                  "the notification's button, or: gnome-extensions enable " + uuid,
              summary,
              std::string(kWhy) + "It is installed, but off. It tells the pointer's position " +
                  "only to Tobbelin, while it runs.",
              {{kEnableAction, "Turn On"}, quiet}};
    case ExtensionState::ExtensionsOff:
      return {std::string(kOnlyX11) + "GNOME Shell extensions are switched off; turn them on " +
                  "with the notification's button, or in the Extensions app",
              summary,
              std::string(kWhy) + "It is installed, but all extensions are switched off; " +
                  "turning them on also starts the others you had enabled.",
              {{kEnableAction, "Turn On Extensions"}, quiet}};
    case ExtensionState::Failed:
      return {std::string(kOnlyX11) + "its GNOME Shell extension " + uuid +
                  " does not run in this GNOME Shell; the Extensions app tells why",
              summary,
              std::string(kWhy) + "It does not run here: the Extensions app tells why.",
              {quiet}};
    case ExtensionState::InstalledThisLogin:
      return {std::string(kOnlyX11) + "its GNOME Shell extension was installed during this " +
                  "login, and GNOME starts it only at the next: log out and in",
              summary,
              std::string(kWhy) + "It was installed during this login; GNOME starts it at " +
                  "the next. Turn it on now, and it runs once you have logged out and in.",
              {{kEnableAction, "Turn On"}, quiet}};
    case ExtensionState::NotInstalled: {
      const std::string how =
          builtForms.empty()
              ? "install Tobbelin's package, which brings it"
              : "copy it: mkdir -p ~/.local/share/gnome-shell/extensions && cp -r " + builtForms +
                    "/* ~/.local/share/gnome-shell/extensions/ ; then log out and in";
      return {std::string(kOnlyX11) + "its GNOME Shell extension is not installed; " + how,
              summary,
              std::string(kWhy) + "It is not installed: " + how + ".",
              {quiet}};
    }
    case ExtensionState::Active:
      break;
  }
  return {};
}

Remembered ParseRemembered(std::string_view text) {
  Remembered remembered;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "login") {
      remembered.login = value;
    } else if (key == "offered") {
      std::istringstream words(value);
      for (std::string word; words >> word;) remembered.offered.insert(word);
    } else if (key == "quiet") {
      remembered.quiet = value;
    } else if (key == "wanted") {
      remembered.wanted = value == "yes";
    }
  }
  return remembered;
}

std::string FormatRemembered(const Remembered& remembered) {
  std::string text = "login=" + remembered.login + "\noffered=";
  for (const std::string& state : remembered.offered) {
    text += (text.back() == '=' ? "" : " ") + state;
  }
  text += "\nquiet=" + remembered.quiet + "\nwanted=" + (remembered.wanted ? "yes" : "no") + "\n";
  return text;
}

bool ShouldNotify(Remembered& remembered, const std::string& login, ExtensionState state) {
  const std::string name(StateName(state));
  // "Don't ask again" holds only while the state it was said for lasts.
  if (!remembered.quiet.empty() && remembered.quiet != name) remembered.quiet.clear();
  if (state == ExtensionState::Active || remembered.quiet == name) return false;
  if (remembered.login != login) {
    remembered.login = login;
    remembered.offered.clear();
  }
  return remembered.offered.insert(name).second;
}

}  // namespace platform::gnome_offer
