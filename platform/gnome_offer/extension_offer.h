// Under GNOME on Wayland the eyes follow the pointer over native windows only
// while the program's GNOME Shell extension runs. When it does not, the
// program says so once, where a person sees it (a notification, and a line on
// stderr), with the one step that turns it on. What state the extension is
// in, what to say, and whether to say it now: pure, from what the Shell and
// the folders tell and from what the program remembers.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::gnome_offer {

// The extension's two forms, one folder each: GNOME Shell 45 and later load
// only ES modules, 43 and 44 only their own importer's scripts.
inline constexpr const char* kExtensionUuid = "pointer@tobbelin.invalid";
inline constexpr const char* kOlderExtensionUuid = "pointer-gnome43@tobbelin.invalid";

// The form that GNOME Shell of this major version runs.
const char* ExtensionFor(int shellMajor);

// The GNOME Shells the two forms' metadata list, oldest and newest.
struct KnownShells {
  int oldest;
  int newest;
};
KnownShells KnownShellVersions();

enum class ExtensionState {
  Active,              // it runs (or is starting)
  Off,                 // installed, not enabled
  ExtensionsOff,       // installed, but the user switched all extensions off
  Failed,              // enabled, but it failed or this Shell refuses it
  NewerShell,          // this Shell is newer than those it lists, and refuses it
  InstalledThisLogin,  // in its folder, but the Shell started before it came
  NotInstalled,
};

// What the Shell and the folders say of the form it runs.
struct ShellFacts {
  // GetExtensionInfo's "state" (1 enabled, 2 disabled, 3 error, 4 out of
  // date, 6 initialized, 7 disabling, 8 enabling); 0: the Shell does not
  // know the extension.
  double state = 0;
  bool userExtensionsEnabled = true;
  // Its folder is where GNOME looks (XDG_DATA_HOME, XDG_DATA_DIRS).
  bool onDisk = false;
  int shellMajor = 0;  // the Shell's version
};

ExtensionState StateOf(const ShellFacts& facts);
// The state's name in the program's own file.
std::string_view StateName(ExtensionState state);

// What the program says. Actions are (key, label) pairs for the notification.
struct Offer {
  std::string line;  // one line on stderr
  std::string summary;
  std::string body;
  std::vector<std::pair<std::string, std::string>> actions;
};
inline constexpr const char* kEnableAction = "enable";
inline constexpr const char* kQuietAction = "never";

// `uuid`: the form the Shell runs. `builtForms`: the folder holding both
// forms beside the executable (a build tree's share/gnome-shell/extensions),
// empty when there is none. `shellMajor`: the Shell's version. Not for
// ExtensionState::Active.
Offer OfferFor(ExtensionState state, const std::string& uuid, const std::string& builtForms,
               int shellMajor = 0);

// What the program remembers between its runs, in a file of its own.
struct Remembered {
  std::string login;              // the login the offers below were made in
  std::set<std::string> offered;  // states offered in that login
  std::string quiet;              // a state the user asked not to hear of again
  // The user said yes before the Shell could turn it on (installed during
  // that login): turned on as soon as the Shell knows it, once.
  bool wanted = false;
  // The newer Shell the user was told of, once for all logins: nothing
  // helps there but a newer Tobbelin.
  int newerShell = 0;
};
Remembered ParseRemembered(std::string_view text);
std::string FormatRemembered(const Remembered& remembered);

// What a start does, from the state it finds. A remembered yes turns the
// extension on once, only where the user's press would have (it is off, and
// extensions are on); any other state means it was used up or the user
// decided otherwise, and it is forgotten. Updates `remembered` to match.
enum class StartStep { Nothing, TurnOn, Offer };
StartStep AtStart(ExtensionState state, Remembered& remembered);

// What a press of "Turn On" does. `offered`: the state the notification was
// shown for; `now`: the state asked of the Shell at the press. Only a press
// in the state it was offered for acts, and only a press made while all
// extensions are off turns them on. Updates `remembered` to match.
enum class PressStep {
  Nothing,               // the state changed since the offer: its words no longer hold
  TurnOn,                // the extension
  TurnOnWithExtensions,  // the extension, and extensions as a whole
  TurnOnAtNextLogin,     // remembered: the Shell cannot before then
};
PressStep AtPress(ExtensionState offered, ExtensionState now, Remembered& remembered);

// Whether to show the notification now for `state` in the login `login`:
// once per login and state, never for a state the user asked not to hear of
// again (until another state is seen); a newer Shell (`shellMajor`) only
// once. Updates `remembered` to match.
bool ShouldNotify(Remembered& remembered, const std::string& login, ExtensionState state,
                  int shellMajor = 0);

}  // namespace platform::gnome_offer
