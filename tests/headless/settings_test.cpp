// The settings file and its path, through the profile and path calls.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "settings/commands.h"
#include "tests/fixture/ci.h"
#include "tests/headless/fixture.h"

namespace tobbelin::test::headless {
namespace {

namespace C = settings::Commands;
using platform::headless::Fault;

// Checks the settings commands (the Commands namespace, aliased C) on real files in the fixture's
// folder_, while system_ records the path and profile calls and fails any of them on request. The
// path tests call InitEnvironment and then InitIniFile, and read the results from C's AppPath,
// ExeName, AppTitle and IniFile. Values are read through ReadIni, which returns the caller's
// default when a value is missing, and written through WriteIni. The write tests look at the
// bytes, permissions, links and neighbouring files that a write leaves behind. Cases run in a loop
// reset the files they touch at the start of each pass.
class SettingsTest : public HeadlessTest {
 protected:
  std::string Ini() const { return IniPath().string(); }
  // The default "<default>" is a value no test writes, so a missing value cannot be mistaken for a
  // stored one.
  std::string Read(const std::string& section, const std::string& key) {
    return C::ReadIni(section, key, Ini(), "<default>");
  }
};

TEST_F(SettingsTest, FindsTheFileBesideTheExecutableWithoutManglingThePath) {
  // A folder whose name would change under proper case.
  const auto folder = folder_ / "My Apps" / "dog-watch_2";
  std::filesystem::create_directories(folder);
  system_.SetAppFolder(folder.string());
  C::InitEnvironment();
  C::InitIniFile();
  EXPECT_EQ(C::AppPath, folder.string() + "/");
  EXPECT_EQ(C::ExeName, "tobbelin");
  EXPECT_EQ(C::AppTitle, "Ferrowind Tobbelin");
  EXPECT_EQ(C::IniFile, (folder / "tobbelin.ini").string());
  // The system is asked in its own form, with nothing to convert on the way.
  const auto asked = system_.CallsNamed("GetLongPathNameA");
  ASSERT_EQ(asked.size(), 1u);
  // The executable's full path is passed wrapped in double quotes.
  EXPECT_EQ(asked[0].args[0], "\"" + (folder / "tobbelin.exe").string() + "\"");
}

// With GetLongPathNameA failing, each word of the path is capitalised: "program files" becomes
// "Program Files", the letter after a hyphen too ("my-app" becomes "My-App"), and "prog" becomes
// "Prog.ini", leaving the extension lower case.
TEST_F(SettingsTest, WithoutALongFormThePathIsProperCased) {
  system_.InjectFault("GetLongPathNameA", Fault::Unreachable);
  system_.SetAppFolder("/opt/program files/my-app");
  system_.SetAppExeName("prog");
  C::InitEnvironment();
  C::InitIniFile();
  EXPECT_EQ(C::IniFile, "/Opt/Program Files/My-App/Prog.ini");
}

TEST_F(SettingsTest, ALongFormThatDoesNotFitLeavesNoSettingsFile) {
  // A folder name of 250 characters, on top of folder_, gives a long form that InitIniFile does
  // not accept, so IniFile ends up empty.
  const std::string deep = folder_.string() + "/" + std::string(250, 'd');
  std::filesystem::create_directories(deep);
  system_.SetAppFolder(deep);
  C::InitEnvironment();
  C::InitIniFile();
  EXPECT_EQ(C::IniFile, "");
  // Reads give the default, writes do nothing and nothing fails.
  EXPECT_EQ(C::ReadIni("Ferrowind Tobbelin", "Top", C::IniFile, "d"), "d");
  C::WriteIni("Ferrowind Tobbelin", "Top", "15", C::IniFile);
  // The write with an empty path creates nothing anywhere: not in the folder, not the user's copy,
  // and not config_.
  EXPECT_TRUE(std::filesystem::is_empty(deep));
  EXPECT_FALSE(std::filesystem::exists(UserCopyPath()));
  EXPECT_FALSE(std::filesystem::exists(config_));
}

TEST_F(SettingsTest, AddBackslashAppendsThisSystemsSeparator) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {{"/opt/tobbelin", "/opt/tobbelin/"},
               {"/", "/"},
               {"", "/"},
               {"/opt/tobbelin\\", "/opt/tobbelin\\/"}};
  // AddBackslash changes its argument in place and returns it. It adds "/" even to an empty
  // string, and treats a trailing backslash as no separator, as the last case shows.
  for (const auto& c : cases) {
    std::string path = c.in;
    EXPECT_EQ(C::AddBackslash(path), c.out) << c.in;
    EXPECT_EQ(path, c.out) << c.in;
  }
}

// The file keeps the order of the writes and uses CRLF line ends. Reads then match the section and
// the key whatever their case.
TEST_F(SettingsTest, ReadsWhatWasWrittenWhateverTheLetterCase) {
  C::WriteIni("Ferrowind Tobbelin", "Top", "2280", Ini());
  C::WriteIni("Ferrowind Tobbelin", "Left", "-150", Ini());
  EXPECT_EQ(ReadIniText(), "[Ferrowind Tobbelin]\r\nTop=2280\r\nLeft=-150\r\n");
  EXPECT_EQ(Read("Ferrowind Tobbelin", "Top"), "2280");
  EXPECT_EQ(Read("FERROWIND TOBBELIN", "left"), "-150");
}

TEST_F(SettingsTest, NoValueGivesTheDefault) {
  const struct {
    const char* name;
    const char* file;  // nullptr: no file
  } cases[] = {{"no file", nullptr},
               {"no section", "[Other]\r\nTop=5\r\n"},
               {"no key", "[Ferrowind Tobbelin]\r\nLeft=5\r\n"},
               {"empty value", "[Ferrowind Tobbelin]\r\nTop=\r\n"},
               {"blank value", "[Ferrowind Tobbelin]\r\nTop=   \r\n"},
               {"empty file", ""}};
  for (const auto& c : cases) {
    // The file is removed at the start of each pass so one case cannot leave a file behind for the
    // next; "blank value" shows that a value of spaces only also counts as none.
    std::filesystem::remove(IniPath());
    if (c.file != nullptr) WriteIniText(c.file);
    EXPECT_EQ(Read("Ferrowind Tobbelin", "Top"), "<default>") << c.name;
  }
  // An empty path gives the default without touching any file.
  EXPECT_EQ(C::ReadIni("Ferrowind Tobbelin", "Top", "", "d"), "d");
}

TEST_F(SettingsTest, LongValuesAreCutTo2047Characters) {
  const std::string value(3000, '7');
  WriteIniText("[Ferrowind Tobbelin]\r\nTop=" + value + "\r\n");
  // A value of 3000 characters comes back as its first 2047; one of exactly 2047 comes back whole.
  EXPECT_EQ(Read("Ferrowind Tobbelin", "Top"), value.substr(0, 2047));
  WriteIniText("[Ferrowind Tobbelin]\r\nTop=" + value.substr(0, 2047) + "\r\n");
  EXPECT_EQ(Read("Ferrowind Tobbelin", "Top"), value.substr(0, 2047));
}

TEST_F(SettingsTest, WritingChangesOnlyItsOwnEntry) {
  const std::string before =
      "; my settings\r\n[Other]\r\nTop=1\r\n\r\n[ferrowind tobbelin]\r\nLeft=5\r\nTOP = 7 \r\n"
      "Colour=brown\r\n\r\n[Last]\nx=y";
  // The section header stays "[ferrowind tobbelin]" as written, and "TOP = 7 " is found despite
  // its case and spaces and becomes "Top=2280". Comments, other sections, blank lines and the last
  // line without CRLF stay byte for byte.
  WriteIniText(before);
  C::WriteIni("Ferrowind Tobbelin", "Top", "2280", Ini());
  C::WriteIni("Ferrowind Tobbelin", "Left", "1410", Ini());
  EXPECT_EQ(ReadIniText(),
            "; my settings\r\n[Other]\r\nTop=1\r\n\r\n[ferrowind tobbelin]\r\nLeft=1410\r\n"
            "Top=2280\r\nColour=brown\r\n\r\n[Last]\nx=y");
}

TEST_F(SettingsTest, AMissingEntryJoinsItsSection) {
  WriteIniText("[Ferrowind Tobbelin]\r\nTop=15\r\n\r\n[Other]\r\nk=v\r\n");
  // The new key goes at the end of its section, before the blank line that separates it from
  // [Other].
  C::WriteIni("Ferrowind Tobbelin", "Left", "30", Ini());
  EXPECT_EQ(ReadIniText(), "[Ferrowind Tobbelin]\r\nTop=15\r\nLeft=30\r\n\r\n[Other]\r\nk=v\r\n");
}

TEST_F(SettingsTest, AFailedWriteLeavesTheFileAsItWas) {
  // A read-only file is left alone (its position goes to the user's own
  // copy: user_copy_test.cpp).
  const std::string before = "[Ferrowind Tobbelin]\r\nTop=15\r\n";
  WriteIniText(before);
  ::chmod(IniPath().c_str(), 0444);
  C::WriteIni("Ferrowind Tobbelin", "Top", "30", Ini());
  EXPECT_EQ(ReadIniText(), before);
  ::chmod(IniPath().c_str(), 0644);
  std::filesystem::remove(IniPath());
  std::filesystem::remove_all(config_);

  // Something that is not a file where the file should be: not written, and
  // not worked around through the user's copy either.
  std::filesystem::create_directory(IniPath());
  C::WriteIni("Ferrowind Tobbelin", "Top", "30", Ini());
  EXPECT_TRUE(std::filesystem::is_directory(IniPath()));
  EXPECT_FALSE(std::filesystem::exists(config_));
  EXPECT_EQ(Read("Ferrowind Tobbelin", "Top"), "<default>");
}

TEST_F(SettingsTest, AWriteKeepsTheFilesPermissionsAndLeavesNoTemporaryFiles) {
  WriteIniText("[Ferrowind Tobbelin]\r\nTop=15\r\n");
  ::chmod(IniPath().c_str(), 0600);
  C::WriteIni("Ferrowind Tobbelin", "Top", "30", Ini());
  struct stat st {};
  ASSERT_EQ(::stat(IniPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int files = 0;
  // Exactly one entry in folder_ after the write: the settings file itself, with no temporary copy
  // beside it.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, AWriteThroughASymbolicLinkChangesItsTarget) {
  const auto real = folder_ / "real.ini";
  std::ofstream(real, std::ios::binary) << "[Ferrowind Tobbelin]\r\nTop=15\r\n";
  std::filesystem::create_symlink(real, IniPath());
  // The link is still a link afterwards, and reading through it gives the new value.
  C::WriteIni("Ferrowind Tobbelin", "Top", "30", Ini());
  EXPECT_TRUE(std::filesystem::is_symlink(IniPath()));
  EXPECT_EQ(Read("Ferrowind Tobbelin", "Top"), "30");
}

TEST_F(SettingsTest, AWriteThroughALinkToAFileNotYetMadeMakesTheFileAndKeepsTheLink) {
  namespace fs = std::filesystem;
  const fs::path app = folder_ / "app";
  const fs::path saved = folder_ / "saved";
  const struct {
    const char* name;
    std::vector<std::pair<fs::path, fs::path>> links;  // link, what it names
    fs::path target;                                   // where the settings end up
  } cases[] = {
      {"relative, to another folder",
       {{app / "tobbelin.ini", "../saved/tobbelin.ini"}},
       saved / "tobbelin.ini"},
      {"absolute", {{app / "tobbelin.ini", saved / "elsewhere.ini"}}, saved / "elsewhere.ini"},
      {"a chain of links",
       {{app / "tobbelin.ini", "middle.ini"}, {app / "middle.ini", "../saved/last.ini"}},
       saved / "last.ini"},
  };
  for (const auto& c : cases) {
    // Both folders are recreated on each pass, so the target file never exists when the first
    // write runs.
    fs::remove_all(app);
    fs::remove_all(saved);
    fs::create_directories(app);
    fs::create_directories(saved);
    // A relative target resolves from the link's own folder: "../saved/tobbelin.ini" from app
    // lands in saved, and "middle.ini" names a link beside the first.
    for (const auto& [link, to] : c.links) fs::create_symlink(to, link);
    const std::string ini = (app / "tobbelin.ini").string();
    C::WriteIni("Ferrowind Tobbelin", "Top", "30", ini);
    C::WriteIni("Ferrowind Tobbelin", "Left", "45", ini);
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(link)) << c.name << ": " << link;
      EXPECT_EQ(fs::read_symlink(link), to) << c.name;
    }
    const std::string text = FileText(c.target);
    EXPECT_EQ(text, "[Ferrowind Tobbelin]\r\nTop=30\r\nLeft=45\r\n") << c.name;
    EXPECT_EQ(C::ReadIni("Ferrowind Tobbelin", "Left", ini, "none"), "45") << c.name;
  }
}

TEST_F(SettingsTest, ALinkThatNeverEndsIsNotWrittenThrough) {
  // Two links that name each other. The write must return, and it leaves both of them as links.
  std::filesystem::create_symlink("loop.ini", IniPath());
  std::filesystem::create_symlink(IniPath().filename(), folder_ / "loop.ini");
  C::WriteIni("Ferrowind Tobbelin", "Top", "30", Ini());
  EXPECT_TRUE(std::filesystem::is_symlink(IniPath()));
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "loop.ini"));
}

TEST_F(SettingsTest, AWriteRemovesOnlyStaleTemporaryCopiesOfItsOwnFile) {
  namespace fs = std::filesystem;
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const struct {
    const char* name;
    bool removed;
    bool fresh = false;
    fs::file_type type = fs::file_type::regular;
    bool otherUser = false;
  } cases[] = {
      {"tobbelin.ini.Ab12Cd", true},
      {"tobbelin.ini.zz0099", true},
      {"tobbelin.ini.Fr3shX", false, true},  // a writer may still be at it
      {"tobbelin.ini.Ab-2Cd", false},        // not a name mkstemp makes
      {"tobbelin.ini.Ab12C", false},
      {"tobbelin.ini.Ab12Cde", false},
      {"tobbelin.ini.bak", false},
      {"tobbelin.iniXAb12Cd", false},
      {"other.ini.Ab12Cd", false},
      {"tobbelin.ini.L1nk00", false, false, fs::file_type::symlink},
      {"tobbelin.ini.D1r000", false, false, fs::file_type::directory},
      {"tobbelin.ini.N0b0dy", false, false, fs::file_type::regular, true},
  };
  // Without root the other-owner row is skipped here and in the check below, and the skip is
  // reported only at the end so the other rows still count.
  const bool root = MayActAsAnotherUser();  // only root may give a file away
  for (const auto& c : cases) {
    if (c.otherUser && !root) continue;
    const fs::path at = folder_ / c.name;
    switch (c.type) {
      case fs::file_type::symlink:
        fs::create_symlink("elsewhere", at);
        // Continuing here also skips the ownership and time steps for the link.
        continue;  // a link's own time cannot be set here; a link is never removed
      case fs::file_type::directory:
        fs::create_directory(at);
        break;
      default:
        std::ofstream(at) << "half a file";
        break;
    }
    if (c.otherUser) {
      // Gives the file to another user and group, which needs root.
      ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
    }
    // The fresh case keeps its current time, so only its age separates it from the first two.
    if (!c.fresh) fs::last_write_time(at, old);
  }
  C::WriteIni("Ferrowind Tobbelin", "Top", "30", Ini());
  EXPECT_EQ(ReadIniText(), "[Ferrowind Tobbelin]\r\nTop=30\r\n");
  for (const auto& c : cases) {
    if (c.otherUser && !root) continue;
    // symlink_status looks at the entry itself, so a link whose target does not exist still counts
    // as present.
    EXPECT_EQ(fs::symlink_status(folder_ / c.name).type() == fs::file_type::not_found, c.removed)
        << c.name;
  }
  if (!root) GTEST_SKIP() << "the row of another user's file needs root; the others passed";
}

}  // namespace
}  // namespace tobbelin::test::headless
