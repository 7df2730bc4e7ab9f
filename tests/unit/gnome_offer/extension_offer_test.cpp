// What the program says while its GNOME Shell extension does not run, and
// when: the state from what the Shell and the folders tell, the offer for
// each state, and once per login and state, never for a state the user
// asked not to hear of again.
#include "platform/gnome_offer/extension_offer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tobbelin::test {
namespace {

using platform::gnome_offer::ExtensionFor;
using platform::gnome_offer::ExtensionState;
using platform::gnome_offer::FormatRemembered;
using platform::gnome_offer::OfferFor;
using platform::gnome_offer::ParseRemembered;
using platform::gnome_offer::Remembered;
using platform::gnome_offer::ShellFacts;
using platform::gnome_offer::ShouldNotify;
using platform::gnome_offer::StateName;
using platform::gnome_offer::StateOf;

TEST(ExtensionOfferTest, EachShellRunsTheFormMadeForIt) {
  EXPECT_STREQ(ExtensionFor(43), "pointer-gnome43@tobbelin.invalid");
  EXPECT_STREQ(ExtensionFor(44), "pointer-gnome43@tobbelin.invalid");
  EXPECT_STREQ(ExtensionFor(45), "pointer@tobbelin.invalid");
  EXPECT_STREQ(ExtensionFor(48), "pointer@tobbelin.invalid");
}

TEST(ExtensionOfferTest, TheStateFromWhatTheShellAndTheFoldersTell) {
  struct Case {
    double shellState;
    bool userExtensions;
    bool onDisk;
    ExtensionState want;
  };
  const Case cases[] = {
      {1, true, true, ExtensionState::Active},
      {8, true, true, ExtensionState::Active},  // enabling
      {2, true, true, ExtensionState::Off},
      {6, true, true, ExtensionState::Off},  // loaded, never enabled
      {2, false, true, ExtensionState::ExtensionsOff},
      {3, true, true, ExtensionState::Failed},  // error
      {4, true, true, ExtensionState::Failed},  // out of date
      {99, true, true, ExtensionState::Failed},
      {0, true, true, ExtensionState::InstalledThisLogin},  // the Shell does not know it
      {0, true, false, ExtensionState::NotInstalled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shellState << " " << c.userExtensions << " " << c.onDisk);
    EXPECT_EQ(StateOf(ShellFacts{c.shellState, c.userExtensions, c.onDisk}), c.want);
  }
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
  EXPECT_NE(built.find("cp -r /b/share/x/* ~/.local/share/gnome-shell/extensions/"),
            std::string::npos)
      << built;
  EXPECT_NE(OfferFor(ExtensionState::NotInstalled, "u", "").body.find("package"),
            std::string::npos);
  for (const ExtensionState state :
       {ExtensionState::Off, ExtensionState::ExtensionsOff, ExtensionState::Failed,
        ExtensionState::InstalledThisLogin, ExtensionState::NotInstalled}) {
    SCOPED_TRACE(std::string(StateName(state)));
    const auto offer = OfferFor(state, "u", "");
    EXPECT_EQ(offer.line.find('\n'), std::string::npos);  // one line on stderr
    EXPECT_FALSE(offer.summary.empty());
    EXPECT_FALSE(offer.body.empty());
  }
}

TEST(ExtensionOfferTest, WhatIsRememberedReadsBackAndUnknownLinesAreLeftAside) {
  Remembered remembered;
  remembered.login = "bus-id/1234";
  remembered.offered = {"off", "not-installed"};
  remembered.quiet = "failed";
  remembered.wanted = true;
  const Remembered back = ParseRemembered(FormatRemembered(remembered) + "later=1\nnonsense\n");
  EXPECT_EQ(back.login, remembered.login);
  EXPECT_EQ(back.offered, remembered.offered);
  EXPECT_EQ(back.quiet, remembered.quiet);
  EXPECT_TRUE(back.wanted);
  const Remembered empty = ParseRemembered("");
  EXPECT_TRUE(empty.login.empty() && empty.offered.empty() && empty.quiet.empty());
  EXPECT_FALSE(empty.wanted);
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

}  // namespace
}  // namespace tobbelin::test
