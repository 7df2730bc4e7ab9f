/*
 * Turns what the Shell and the disk report into an ExtensionState, and picks the stderr line and
 * notification text for that state. It also reads and writes the remembered file, and decides what
 * happens at start, on a button press, and whether to notify at all. ExtensionGuide::Decide calls
 * these in the order StateOf, AtStart, OfferFor, ShouldNotify; on a press it calls AtPress.
 * AtStart, AtPress and ShouldNotify change the Remembered they are given, and the guide writes it
 * back through FormatRemembered.
 */
#include "platform/gnome_offer/extension_offer.h"

#include <cstdlib>
#include <sstream>
#include <utility>

namespace platform::gnome_offer {

namespace {

// Starts every notification body; the trailing space joins it to the sentence each case appends.
constexpr const char* kWhy =
    "Under GNOME on Wayland Tobbelin sees the pointer only over some windows; its GNOME Shell "
    "extension lets the eyes follow it over every window. ";
// Starts every stderr line that OfferFor builds.
constexpr const char* kOnlyX11 = "the eyes follow the pointer over X11 windows only: ";

// `text` as one word to a POSIX shell: in single quotes, each of its own
// written '\''.
std::string ShellQuoted(std::string_view text) {
  // For example, a'b becomes 'a'\''b': the quote closes, an escaped quote follows, and the quote
  // reopens.
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// Any major below 45 gets the older form, including 0 when the version did not parse. Enable
// relies on the two uuids differing so that it can turn on both.
const char* ExtensionFor(int shellMajor) {
  return shellMajor >= 45 ? kExtensionUuid : kOlderExtensionUuid;
}

KnownShells KnownShellVersions() {
  // The bounds are build-time macros; only NewerShell's check and its message use them.
  return {TOBBELIN_OLDEST_SHELL, TOBBELIN_NEWEST_SHELL};
}

ExtensionState StateOf(const ShellFacts& facts) {
  // The Shell sends the state as a double; the cast drops any fraction before the switch.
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
      // A 0 state is split by whether metadata.json exists in a searched folder. If it does, the
      // extension is taken as installed after the Shell scanned its folders.
      return facts.onDisk ? ExtensionState::InstalledThisLogin : ExtensionState::NotInstalled;
    case 4:  // out of date: not among the Shells its metadata lists
      // Out of date in a Shell no newer than the newest known one counts as Failed: only a newer
      // Shell is meant to get the "newer Tobbelin" message.
      return facts.shellMajor > KnownShellVersions().newest ? ExtensionState::NewerShell
                                                            : ExtensionState::Failed;
    default:  // 3 error, or one this program does not know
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
    case ExtensionState::NewerShell:
      return "newer-shell";
    case ExtensionState::InstalledThisLogin:
      return "installed-this-login";
    case ExtensionState::NotInstalled:
      return "not-installed";
  }
  // Reached only for a value outside the enum; an empty name never matches a quiet or offered
  // entry written for a real state.
  return "";
}

// Each case gives a stderr line, a notification summary and body, and its actions as key and label
// pairs. Active gives an empty Offer, which Decide never reaches because AtStart returns Nothing
// for it.
Offer OfferFor(ExtensionState state, const std::string& uuid, const std::string& builtForms,
               int shellMajor) {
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
    // Nothing here can turn it on, so the only action is to stay quiet.
    case ExtensionState::Failed:
      return {std::string(kOnlyX11) + "its GNOME Shell extension " + uuid +
                  " does not run in this GNOME Shell; the Extensions app tells why",
              summary,
              std::string(kWhy) + "It does not run here: the Extensions app tells why.",
              {quiet}};
    case ExtensionState::NewerShell: {
      // Nothing to click: only a newer Tobbelin helps, so it is said once.
      const KnownShells known = KnownShellVersions();
      const std::string shell = "GNOME " + std::to_string(shellMajor);
      const std::string knows =
          "GNOME " + std::to_string(known.oldest) + " to " + std::to_string(known.newest);
      return {std::string(kOnlyX11) + "this " + shell + " is newer than those this Tobbelin " +
                  "knows (" + knows + ") and does not run its extension " + uuid +
                  "; a newer Tobbelin is needed",
              shell + " is newer than this Tobbelin",
              std::string(kWhy) + "This Tobbelin knows " + knows + "; " + shell +
                  " is newer and does not run its extension. A newer Tobbelin is needed.",
              {}};
    }
    case ExtensionState::InstalledThisLogin:
      return {std::string(kOnlyX11) + "its GNOME Shell extension was installed during this " +
                  "login, and GNOME starts it only at the next: log out and in",
              summary,
              std::string(kWhy) + "It was installed during this login; GNOME starts it at " +
                  "the next. Turn it on now, and it runs once you have logged out and in.",
              {{kEnableAction, "Turn On"}, quiet}};
    case ExtensionState::NotInstalled: {
      // Without the built forms beside the executable, only the package is suggested; otherwise a
      // cp command with the quoted folder is given.
      const std::string how =
          builtForms.empty()
              ? "install Tobbelin's package, which brings it"
              : "copy it: mkdir -p ~/.local/share/gnome-shell/extensions && cp -r " +
                    ShellQuoted(builtForms) +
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

// Lines split at their first '=', so a value may itself hold '='. Lines without one and unknown
// keys are skipped, and missing keys keep Remembered's defaults.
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
    } else if (key == "newer-shell") {
      // atoi gives 0 for a value that is not a number.
      remembered.newerShell = std::atoi(value.c_str());
    }
  }
  return remembered;
}

std::string FormatRemembered(const Remembered& remembered) {
  std::string text = "login=" + remembered.login + "\noffered=";
  for (const std::string& state : remembered.offered) {
    text += (text.back() == '=' ? "" : " ") + state;
  }
  text += "\nquiet=" + remembered.quiet + "\nwanted=" + (remembered.wanted ? "yes" : "no") +
          "\nnewer-shell=" + std::to_string(remembered.newerShell) + "\n";
  return text;
}

// The wanted flag is consumed in every state except InstalledThisLogin. For example, a press in
// InstalledThisLogin saves wanted=yes; at the next login an Off state gives TurnOn, and an Active
// one clears the flag so that Decide rewrites the file.
StartStep AtStart(ExtensionState state, Remembered& remembered) {
  if (state == ExtensionState::InstalledThisLogin) return StartStep::Offer;  // the yes waits
  const bool wanted = std::exchange(remembered.wanted, false);
  if (state == ExtensionState::Active) return StartStep::Nothing;
  return wanted && state == ExtensionState::Off ? StartStep::TurnOn : StartStep::Offer;
}

PressStep AtPress(ExtensionState offered, ExtensionState now, Remembered& remembered) {
  // A press counts only if the state is still the one the notification described.
  if (now != offered) return PressStep::Nothing;
  switch (now) {
    case ExtensionState::Off:
      return PressStep::TurnOn;
    case ExtensionState::ExtensionsOff:
      return PressStep::TurnOnWithExtensions;
    case ExtensionState::InstalledThisLogin:
      remembered.wanted = true;
      return PressStep::TurnOnAtNextLogin;
    default:
      return PressStep::Nothing;
  }
}

// NewerShell is said once per Shell major across logins. Other states are said once per login and
// state name, where login is Decide's "busId/shellPid", so a new login empties offered.
bool ShouldNotify(Remembered& remembered, const std::string& login, ExtensionState state,
                  int shellMajor) {
  const std::string name(StateName(state));
  // "Don't ask again" holds only while the state it was said for lasts.
  if (!remembered.quiet.empty() && remembered.quiet != name) remembered.quiet.clear();
  if (state == ExtensionState::Active || remembered.quiet == name) return false;
  if (state == ExtensionState::NewerShell) {
    if (remembered.newerShell == shellMajor) return false;
    remembered.newerShell = shellMajor;
    return true;
  }
  if (remembered.login != login) {
    remembered.login = login;
    remembered.offered.clear();
  }
  // insert's second is false when this state was already offered in this login.
  return remembered.offered.insert(name).second;
}

}  // namespace platform::gnome_offer
