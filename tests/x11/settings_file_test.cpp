// Settings files as people and accidents leave them: the program starts,
// places the head as the file says, a double-click still ends it, and nothing
// in the file but Top and Left changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/forms/forms.h"
#include "tests/fixture/wait.h"
#include "tests/support/folders.h"
#include "tests/x11/desktop.h"
#include "tests/x11/shown_head.h"

namespace tobbelin::test::x11 {
namespace {

constexpr platform::POINT kLeftEye{94, 68};
constexpr platform::POINT kCentred{822, 0};  // no usable position: top edge, centred

void DoubleClickAt(Desktop& desktop, platform::POINT at) {
  desktop.MovePointer(at.x, at.y);
  desktop.DoubleClick();
}

// Starts the program on `desktop` (under `wrapper`, if any), checks where its
// window stands, then double-clicks it and checks that it ended.
void StartPlaceAndEnd(Desktop& desktop, Companion& companion, platform::POINT expected,
                      const std::vector<std::string>& wrapper = {}, int exitCode = 0) {
  Child& run = companion.Start(wrapper);
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  const platform::POINT at = desktop.Position(window);
  EXPECT_EQ(at.x, expected.x);
  EXPECT_EQ(at.y, expected.y);
  DoubleClickAt(desktop, {at.x + kLeftEye.x, at.y + kLeftEye.y});
  EXPECT_EQ(run.WaitExit(kEndsWithin), exitCode) << companion.Output();
}

struct BadFile {
  const char* name;
  std::string before;
  platform::POINT position;
  std::string after;  // the file once the double-click has stored the position
};

void PrintTo(const BadFile& file, std::ostream* out) {
  *out << file.name;
}

std::string Long() {
  return "450;" + std::string(2996, 'z');
}

class BadSettingsTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadSettingsTest, StartsWhereTheFileSaysAndKeepsEverythingElse) {
  Desktop desktop;
  Companion companion(desktop.ClientEnvironment());
  companion.WriteSettings(GetParam().before);
  StartPlaceAndEnd(desktop, companion, GetParam().position);
  EXPECT_EQ(companion.Settings(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsTest,
    ::testing::Values(
        BadFile{"value_of_3000_characters",
                "[Ferrowind Tobbelin]\r\nTop=" + Long() + "\r\nLeft=1500\r\n",
                {100, 30},
                "[Ferrowind Tobbelin]\r\nTop=450\r\nLeft=1500\r\n"},
        BadFile{"nul_bytes_and_binary_junk",
                std::string("\0\xff\xfe junk\x01\n[Ferrowind Tobbelin]\r\nTop=601\r\n"
                            "Left=901\0tail\r\n\xc3\x28\r\n",
                            59),
                {60, 40},
                std::string("\0\xff\xfe junk\x01\n[Ferrowind Tobbelin]\r\nTop=600\r\n"
                            "Left=900\r\n\xc3\x28\r\n",
                            54)},
        BadFile{"cr_only_line_ends",
                "[Ferrowind Tobbelin]\rTop=601\rLeft=901\r[X]\rk=v\r",
                {60, 40},
                "[Ferrowind Tobbelin]\rTop=600\rLeft=900\r[X]\rk=v\r"},
        BadFile{"lf_only_line_ends",
                "[X]\nk=v\n[Ferrowind Tobbelin]\nLeft=901\nTop=601",
                {60, 40},
                "[X]\nk=v\n[Ferrowind Tobbelin]\nLeft=900\nTop=600"},
        BadFile{"utf8_byte_order_mark",
                "\xEF\xBB\xBF[Ferrowind Tobbelin]\r\nTop=601\r\nLeft=901\r\n",
                {60, 40},
                "\xEF\xBB\xBF[Ferrowind Tobbelin]\r\nTop=600\r\nLeft=900\r\n"},
        BadFile{
            "section_and_key_twice",
            "[Ferrowind Tobbelin]\r\nTop=601\r\nTop=3000\r\n[ferrowind tobbelin]\r\nLeft=5000\r\n",
            {0, 40},
            "[Ferrowind Tobbelin]\r\nTop=600\r\nTop=3000\r\nLeft=0\r\n[ferrowind tobbelin]\r\n"
            "Left=5000\r\n"},
        BadFile{"beyond_a_float", "[Ferrowind Tobbelin]\r\nTop=1e999\r\nLeft=-1e39\r\n", kCentred,
                "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n"},
        BadFile{"beyond_a_windows_pixels", "[Ferrowind Tobbelin]\r\nTop=1500\r\nLeft=1e11\r\n",
                kCentred, "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n"},
        BadFile{"not_numbers",
                "[Ferrowind Tobbelin]\r\nTop=nan\r\nLeft=  12abc\r\n",
                {1, 0},
                "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=15\r\n"},
        BadFile{"decimal_comma",
                "[Ferrowind Tobbelin]\r\nTop=1234,5\r\nLeft=1234.5\r\n",
                {82, 82},
                "[Ferrowind Tobbelin]\r\nTop=1230\r\nLeft=1230\r\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// What the folder beside the executable holds but the executable: each
// entry's bytes, or "<folder>".
std::map<std::string, std::string> BesideTheExecutable(const Companion& companion) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(companion.AppFolder())) {
    const std::string name = entry.path().filename().string();
    if (name == "tobbelin") continue;
    entries[name] = entry.is_directory() ? "<folder>" : ReadFile(entry.path()).value_or("?");
  }
  return entries;
}

// Settings the program may not write. It starts where they say, a double-click
// still ends it, the file stays as it was and nothing is left beside it; the
// position goes to the user's own copy only where this user may not write.
// Where it is stored nowhere, the program says so in one line on stderr and
// ends with kExitNotStored.
struct Unwritable {
  const char* name;
  std::optional<std::string> before;  // the settings file; nothing: none
  void (*barrier)(const Companion&);  // what keeps the program from writing
  std::vector<std::string> wrapper;   // what the program runs under
  platform::POINT position;
  std::map<std::string, std::string> after;  // BesideTheExecutable afterwards
  std::optional<std::string> userCopy;
  bool stored = true;  // beside the executable or in the user's copy
};

void PrintTo(const Unwritable& settings, std::ostream* out) {
  *out << settings.name;
}

constexpr const char* kSettings601 = "[Ferrowind Tobbelin]\r\nTop=601\r\nLeft=901\r\n";
// Other sections make the file larger than the process may write.
std::string LargeSettings() {
  return kSettings601 + ("[Notes]\r\n" + std::string(300, 'n')) + "=1\r\n";
}

class UnwritableSettingsTest : public ::testing::TestWithParam<Unwritable> {};

TEST_P(UnwritableSettingsTest, StartsEndsAndLeavesTheFileAsItWas) {
  const Unwritable& c = GetParam();
  Desktop desktop;
  Companion companion(desktop.ClientEnvironment());
  if (c.before) companion.WriteSettings(*c.before);
  c.barrier(companion);
  StartPlaceAndEnd(desktop, companion, c.position, c.wrapper,
                   c.stored ? 0 : platform::kExitNotStored);
  EXPECT_EQ(BesideTheExecutable(companion), c.after);
  EXPECT_EQ(ReadFile(companion.UserCopyPath()), c.userCopy);
  const std::string told = "tobbelin: the position was not stored: neither " +
                           companion.SettingsPath().string() + " nor " +
                           companion.UserCopyPath().string() + " can be written\n";
  EXPECT_EQ(companion.Output().find(told) != std::string::npos, !c.stored) << companion.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Barriers, UnwritableSettingsTest,
    ::testing::Values(Unwritable{"a_folder_in_place_of_the_file",
                                 std::nullopt,
                                 [](const Companion& companion) {
                                   std::filesystem::create_directory(companion.SettingsPath());
                                 },
                                 {},
                                 kCentred,
                                 {{"tobbelin.ini", "<folder>"}},
                                 std::nullopt,
                                 false},
                      Unwritable{"a_read_only_file",
                                 kSettings601,
                                 [](const Companion& companion) {
                                   ::chmod(companion.SettingsPath().c_str(), 0444);
                                 },
                                 {},
                                 {60, 40},
                                 {{"tobbelin.ini", kSettings601}},
                                 "[Ferrowind Tobbelin]\r\nTop=600\r\nLeft=900\r\n"},
                      Unwritable{"a_read_only_folder",
                                 std::nullopt,
                                 [](const Companion& companion) {
                                   ::chmod(companion.AppFolder().c_str(), 0555);
                                 },
                                 {},
                                 kCentred,
                                 {},
                                 "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n"},
                      // Past the size limit a write fails half way: the old file stays whole.
                      Unwritable{"a_write_that_cannot_complete",
                                 LargeSettings(),
                                 [](const Companion& /*companion*/) {},
                                 {"/usr/bin/prlimit", "--fsize=200"},
                                 {60, 40},
                                 {{"tobbelin.ini", LargeSettings()}},
                                 std::nullopt,
                                 false}),
    [](const auto& param) { return std::string(param.param.name); });

// The executable in a folder its user may not write, as an installed package
// is: the position goes to the user's own copy and comes back from it.
TEST(SystemWideInstall, ComesBackWhereItWasLeftOverTheShippedDefaults) {
  Desktop desktop;
  Companion companion(desktop.ClientEnvironment());
  const std::string defaults = "[Ferrowind Tobbelin]\r\nTop=601\r\nLeft=901\r\n";
  companion.WriteSettings(defaults);
  if (!companion.RunAsOrdinaryUser()) GTEST_SKIP() << "another user needs root";

  Child& run = companion.Start();
  const WindowId window = WaitForWindow(desktop, companion);
  ASSERT_NE(window, 0u);
  const platform::POINT start = desktop.Position(window);
  EXPECT_EQ(start.x, 60);
  EXPECT_EQ(start.y, 40);
  desktop.Drag(start.x + kLeftEye.x, start.y + kLeftEye.y, 200, 100);
  platform::POINT moved;
  EXPECT_TRUE(WaitUntil([&] {
    moved = desktop.Position(window);
    return moved.x == start.x + 200 && moved.y == start.y + 100;
  })) << "at "
      << moved.x << "," << moved.y;
  DoubleClickAt(desktop, {moved.x + kLeftEye.x, moved.y + kLeftEye.y});
  EXPECT_EQ(run.WaitExit(kEndsWithin), 0) << companion.Output();

  EXPECT_EQ(companion.Settings(), defaults);
  EXPECT_EQ(ReadFile(companion.UserCopyPath()),
            "[Ferrowind Tobbelin]\r\nTop=2100\r\nLeft=3900\r\n");
  StartPlaceAndEnd(desktop, companion, moved);
}

TEST(SystemWideInstall, WithoutShippedDefaultsTheUsersCopyIsTheirsAlone) {
  Desktop desktop;
  Companion companion(desktop.ClientEnvironment());
  if (!companion.RunAsOrdinaryUser()) GTEST_SKIP() << "another user needs root";
  StartPlaceAndEnd(desktop, companion, kCentred);
  EXPECT_FALSE(companion.Settings().has_value());
  EXPECT_EQ(ReadFile(companion.UserCopyPath()), "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n");
  struct stat file {};
  struct stat folder {};
  ASSERT_EQ(::stat(companion.UserCopyPath().c_str(), &file), 0);
  ASSERT_EQ(::stat(companion.UserCopyPath().parent_path().c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST(LinkedSettings, ALinkToAFileNotYetMadeStaysALinkAndTheFileIsMadeThere) {
  Desktop desktop;
  Companion companion(desktop.ClientEnvironment());
  // Settings kept elsewhere, in a folder of their own.
  const auto saved = companion.AppFolder().parent_path() / "saved";
  std::filesystem::create_directory(saved);
  std::filesystem::create_symlink("../saved/tobbelin.ini", companion.SettingsPath());
  StartPlaceAndEnd(desktop, companion, kCentred);
  EXPECT_TRUE(std::filesystem::is_symlink(companion.SettingsPath()));
  const std::string stored = "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n";
  EXPECT_EQ(companion.Settings(), stored);  // read through the link
  EXPECT_EQ(ReadFile(saved / "tobbelin.ini"), stored);
}

TEST(LeftoverSettings, WhatAKilledWriteLeftIsRemovedByTheNextOne) {
  Desktop desktop;
  Companion companion(desktop.ClientEnvironment());
  const auto folder = companion.AppFolder();
  // A copy killed mid-write an hour ago left its temporary file; another
  // copy may be writing right now.
  const auto stale = folder / "tobbelin.ini.k1LLed";
  const auto inFlight = folder / "tobbelin.ini.wr1t1n";
  std::ofstream(stale) << "[Ferrowind Tob";
  std::ofstream(inFlight) << "[Ferrowind Tobbelin]\r\nTo";
  std::filesystem::last_write_time(
      stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  StartPlaceAndEnd(desktop, companion, kCentred);
  EXPECT_EQ(companion.Settings(), "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n");
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(inFlight));
}

}  // namespace
}  // namespace tobbelin::test::x11
