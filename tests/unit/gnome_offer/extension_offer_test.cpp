// What the program says while its GNOME Shell extension does not run, and
// when: the state from what the Shell and the folders tell, the offer for
// each state, and once per login and state, never for a state the user
// asked not to hear of again; a Shell newer than those it knows only once.
#include "platform/gnome_offer/extension_offer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/folders.h"

namespace tobbelin::test {
namespace {

using platform::gnome_offer::AtPress;
using platform::gnome_offer::AtStart;
using platform::gnome_offer::ExtensionFor;
using platform::gnome_offer::ExtensionState;
using platform::gnome_offer::FormatRemembered;
using platform::gnome_offer::KnownShells;
using platform::gnome_offer::KnownShellVersions;
using platform::gnome_offer::OfferFor;
using platform::gnome_offer::ParseRemembered;
using platform::gnome_offer::PressStep;
using platform::gnome_offer::Remembered;
using platform::gnome_offer::ShellFacts;
using platform::gnome_offer::ShouldNotify;
using platform::gnome_offer::StartStep;
using platform::gnome_offer::StateName;
using platform::gnome_offer::StateOf;

TEST(ExtensionOfferTest, EachShellRunsTheFormMadeForIt) {
  EXPECT_STREQ(ExtensionFor(43), "pointer-gnome43@tobbelin.invalid");
  EXPECT_STREQ(ExtensionFor(44), "pointer-gnome43@tobbelin.invalid");
  EXPECT_STREQ(ExtensionFor(45), "pointer@tobbelin.invalid");
  EXPECT_STREQ(ExtensionFor(48), "pointer@tobbelin.invalid");
}

TEST(ExtensionOfferTest, TheStateFromWhatTheShellAndTheFoldersTell) {
  const KnownShells known = KnownShellVersions();
  struct Case {
    double shellState;
    bool userExtensions;
    bool onDisk;
    int shellMajor;
    ExtensionState want;
  };
  const Case cases[] = {
      {1, true, true, 48, ExtensionState::Active},
      {8, true, true, 48, ExtensionState::Active},  // enabling
      {2, true, true, 48, ExtensionState::Off},
      {6, true, true, 48, ExtensionState::Off},  // loaded, never enabled
      {2, false, true, 48, ExtensionState::ExtensionsOff},
      {3, true, true, 48, ExtensionState::Failed},  // error
      {3, true, true, known.newest + 1, ExtensionState::Failed},
      // Out of date: a Shell newer than those listed, or one it should run.
      {4, true, true, known.newest + 1, ExtensionState::NewerShell},
      {4, true, true, known.newest, ExtensionState::Failed},
      {4, true, true, known.oldest - 1, ExtensionState::Failed},
      {99, true, true, 48, ExtensionState::Failed},
      {0, true, true, 48, ExtensionState::InstalledThisLogin},  // the Shell does not know it
      {0, true, false, 48, ExtensionState::NotInstalled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shellState << " " << c.userExtensions << " " << c.onDisk
                                    << " " << c.shellMajor);
    EXPECT_EQ(StateOf(ShellFacts{c.shellState, c.userExtensions, c.onDisk, c.shellMajor}), c.want);
  }
}

TEST(ExtensionOfferTest, TheShellsNamedAreThoseTheMetadataList) {
  // Both forms' metadata.json, as built: GNOME 43 up to today's.
  const KnownShells known = KnownShellVersions();
  EXPECT_EQ(known.oldest, 43);
  EXPECT_GE(known.newest, 50);
  const int newer = known.newest + 1;
  const auto offer = OfferFor(ExtensionState::NewerShell, "pointer@tobbelin.invalid", "", newer);
  const std::string knows = "GNOME 43 to " + std::to_string(known.newest);
  for (const std::string& text : {offer.line, offer.body}) {
    EXPECT_NE(text.find("GNOME " + std::to_string(newer) + " is newer"), std::string::npos) << text;
    EXPECT_NE(text.find(knows), std::string::npos) << text;
    EXPECT_NE(text.find("newer Tobbelin is needed"), std::string::npos) << text;
  }
  EXPECT_TRUE(offer.actions.empty()) << "nothing to click: only a newer Tobbelin helps";
}

std::vector<std::string> Keys(ExtensionState state, const std::string& builtForms = "") {
  std::vector<std::string> keys;
  for (const auto& action : OfferFor(state, "pointer@tobbelin.invalid", builtForms).actions) {
    keys.push_back(action.first);
  }
  return keys;
}

TEST(ExtensionOfferTest, TheOneStepEachStateOffersAndAlwaysAWayToBeLeftAlone) {
  using Strings = std::vector<std::string>;
  EXPECT_EQ(Keys(ExtensionState::Off), (Strings{"enable", "never"}));
  EXPECT_EQ(Keys(ExtensionState::ExtensionsOff), (Strings{"enable", "never"}));
  EXPECT_EQ(Keys(ExtensionState::InstalledThisLogin), (Strings{"enable", "never"}));
  EXPECT_EQ(Keys(ExtensionState::Failed), (Strings{"never"}));
  EXPECT_EQ(Keys(ExtensionState::NotInstalled), (Strings{"never"}));

  const std::string off = OfferFor(ExtensionState::Off, "pointer@tobbelin.invalid", "").line;
  EXPECT_NE(off.find("gnome-extensions enable pointer@tobbelin.invalid"), std::string::npos);
  EXPECT_NE(OfferFor(ExtensionState::InstalledThisLogin, "u", "").line.find("log out and in"),
            std::string::npos);
  // From a build tree: where its forms are; installed: the package.
  const std::string built = OfferFor(ExtensionState::NotInstalled, "u", "/b/share/x").body;
  EXPECT_NE(built.find("cp -r '/b/share/x'/* ~/.local/share/gnome-shell/extensions/"),
            std::string::npos)
      << built;
  EXPECT_NE(OfferFor(ExtensionState::NotInstalled, "u", "").body.find("package"),
            std::string::npos);
  for (const ExtensionState state :
       {ExtensionState::Off, ExtensionState::ExtensionsOff, ExtensionState::Failed,
        ExtensionState::NewerShell, ExtensionState::InstalledThisLogin,
        ExtensionState::NotInstalled}) {
    SCOPED_TRACE(std::string(StateName(state)));
    const auto offer = OfferFor(state, "u", "");
    EXPECT_EQ(offer.line.find('\n'), std::string::npos);  // one line on stderr
    EXPECT_FALSE(offer.summary.empty());
    EXPECT_FALSE(offer.body.empty());
  }
}

// The copy command the offer prints does what it says when pasted into a
// shell, also from a build tree whose path holds a space and a quote.
TEST(ExtensionOfferTest, TheCopyCommandWorksFromAFolderWithASpaceAndAQuote) {
  const std::filesystem::path folder = FreshFolder("offer");
  const std::filesystem::path forms = folder / "my build's tree/share/gnome-shell/extensions";
  std::filesystem::create_directories(forms / "pointer@tobbelin.invalid");
  std::ofstream(forms / "pointer@tobbelin.invalid/metadata.json") << "{}";
  const std::string line = OfferFor(ExtensionState::NotInstalled, "u", forms.string()).line;
  const auto from = line.find("mkdir");
  const auto to = line.find(" ; then");
  ASSERT_NE(from, std::string::npos) << line;
  ASSERT_NE(to, std::string::npos) << line;
  const std::filesystem::path home = folder / "home";
  const std::string command = "HOME='" + home.string() + "'; " + line.substr(from, to - from);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;  // NOLINT(concurrency-mt-unsafe)
  EXPECT_TRUE(std::filesystem::exists(
      home / ".local/share/gnome-shell/extensions/pointer@tobbelin.invalid/metadata.json"))
      << command;
  std::filesystem::remove_all(folder);
}

TEST(ExtensionOfferTest, WhatIsRememberedReadsBackAndUnknownLinesAreLeftAside) {
  Remembered remembered;
  remembered.login = "bus-id/1234";
  remembered.offered = {"off", "not-installed"};
  remembered.quiet = "failed";
  remembered.wanted = true;
  remembered.newerShell = 51;
  const Remembered back = ParseRemembered(FormatRemembered(remembered) + "later=1\nnonsense\n");
  EXPECT_EQ(back.login, remembered.login);
  EXPECT_EQ(back.offered, remembered.offered);
  EXPECT_EQ(back.quiet, remembered.quiet);
  EXPECT_TRUE(back.wanted);
  EXPECT_EQ(back.newerShell, 51);
  const Remembered empty = ParseRemembered("");
  EXPECT_TRUE(empty.login.empty() && empty.offered.empty() && empty.quiet.empty());
  EXPECT_FALSE(empty.wanted);
  EXPECT_EQ(empty.newerShell, 0);
}

TEST(ExtensionOfferTest, ToldOncePerLoginAndStateNeverForAStateTheUserSilenced) {
  Remembered r;
  EXPECT_TRUE(ShouldNotify(r, "login1", ExtensionState::Off));
  EXPECT_FALSE(ShouldNotify(r, "login1", ExtensionState::Off));          // a second start
  EXPECT_TRUE(ShouldNotify(r, "login1", ExtensionState::NotInstalled));  // another state
  EXPECT_TRUE(ShouldNotify(r, "login2", ExtensionState::Off));           // logged in again
  EXPECT_FALSE(ShouldNotify(r, "login2", ExtensionState::Active));

  // "Don't ask again" for off: not at the next login either, until another
  // state is seen; then it no longer holds.
  r.quiet = "off";
  EXPECT_FALSE(ShouldNotify(r, "login3", ExtensionState::Off));
  EXPECT_TRUE(ShouldNotify(r, "login3", ExtensionState::Failed));
  EXPECT_TRUE(r.quiet.empty());
  EXPECT_TRUE(ShouldNotify(r, "login4", ExtensionState::Off));
}

TEST(ExtensionOfferTest, ANewerShellIsToldOfOnceForAllLogins) {
  Remembered r;
  EXPECT_TRUE(ShouldNotify(r, "login1", ExtensionState::NewerShell, 51));
  EXPECT_FALSE(ShouldNotify(r, "login1", ExtensionState::NewerShell, 51));
  EXPECT_FALSE(ShouldNotify(r, "login2", ExtensionState::NewerShell, 51));  // logged in again
  // The extension turned off meanwhile: that is offered, and 51 still not again.
  EXPECT_TRUE(ShouldNotify(r, "login3", ExtensionState::Off, 51));
  EXPECT_FALSE(ShouldNotify(r, "login4", ExtensionState::NewerShell, 51));
  // The next GNOME is news again.
  EXPECT_TRUE(ShouldNotify(r, "login5", ExtensionState::NewerShell, 52));
}

// A yes remembered from a login where the Shell could not act on it is
// used once, where the press would have acted: never on extensions that
// were switched off since, never after the user turned the extension on and
// off another way.
TEST(ExtensionOfferTest, ARememberedYesTurnsTheExtensionOnOnceAndNothingElse) {
  struct Case {
    ExtensionState state;
    bool wanted;
    StartStep want;
    bool stillWanted;
  };
  const Case cases[] = {
      {ExtensionState::Off, true, StartStep::TurnOn, false},
      {ExtensionState::Off, false, StartStep::Offer, false},
      {ExtensionState::ExtensionsOff, true, StartStep::Offer, false},
      {ExtensionState::ExtensionsOff, false, StartStep::Offer, false},
      {ExtensionState::Active, true, StartStep::Nothing, false},  // turned on another way
      {ExtensionState::Active, false, StartStep::Nothing, false},
      {ExtensionState::Failed, true, StartStep::Offer, false},
      {ExtensionState::NotInstalled, true, StartStep::Offer, false},       // removed since
      {ExtensionState::InstalledThisLogin, true, StartStep::Offer, true},  // still this login
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << StateName(c.state) << " wanted " << c.wanted);
    Remembered r;
    r.wanted = c.wanted;
    EXPECT_EQ(AtStart(c.state, r), c.want);
    EXPECT_EQ(r.wanted, c.stillWanted);
  }

  // Pressed, then the user turned every extension off before the next login:
  // that start turns nothing on, and the one after neither.
  Remembered r;
  EXPECT_EQ(AtPress(ExtensionState::InstalledThisLogin, ExtensionState::InstalledThisLogin, r),
            PressStep::TurnOnAtNextLogin);
  EXPECT_TRUE(r.wanted);
  EXPECT_EQ(AtStart(ExtensionState::ExtensionsOff, r), StartStep::Offer);
  EXPECT_EQ(AtStart(ExtensionState::Off, r), StartStep::Offer);
}

// A press acts only in the state the notification was shown for, as asked
// of the Shell at the press; extensions as a whole are turned on only by a
// press made while they are off.
TEST(ExtensionOfferTest, APressActsOnlyInTheStateItWasOfferedFor) {
  using S = ExtensionState;
  struct Case {
    S offered;
    S now;
    PressStep want;
  };
  const Case cases[] = {
      {S::Off, S::Off, PressStep::TurnOn},
      {S::ExtensionsOff, S::ExtensionsOff, PressStep::TurnOnWithExtensions},
      {S::InstalledThisLogin, S::InstalledThisLogin, PressStep::TurnOnAtNextLogin},
      {S::Off, S::ExtensionsOff, PressStep::Nothing},  // switched off after the offer
      {S::ExtensionsOff, S::Off, PressStep::Nothing},
      {S::Off, S::Active, PressStep::Nothing},
      {S::InstalledThisLogin, S::ExtensionsOff, PressStep::Nothing},
      {S::Failed, S::Failed, PressStep::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << StateName(c.offered) << " -> " << StateName(c.now));
    Remembered r;
    EXPECT_EQ(AtPress(c.offered, c.now, r), c.want);
    EXPECT_EQ(r.wanted, c.want == PressStep::TurnOnAtNextLogin);
  }
}

}  // namespace
}  // namespace tobbelin::test
