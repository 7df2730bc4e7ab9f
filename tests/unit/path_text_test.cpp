// Path texts: a trailing separator, proper case, the settings file's name
// beside the executable, and a POSIX path's folder and file name.
#include <gtest/gtest.h>

#include "platform/base/failure.h"
#include "platform/posix/files.h"
#include "settings/path_text.h"

namespace tobbelin::test {
namespace {

// Case: every word starts upper case and the rest is lower case. The separator, a space, '-', '('
// and '_' start a new word, but '.' and ':' do not: "a.b:c" gives "A.b:c".
TEST(ProperCase, WordsStartUpperCase) {
  const struct {
    const char* in;
    char separator;
    const char* out;
  } cases[] = {
      {"c:\\program files\\my-app\\prog.exe", '\\', "C:\\Program Files\\My-App\\Prog.exe"},
      {"C:\\APPS\\TOOL.EXE", '\\', "C:\\Apps\\Tool.exe"},
      {"d:\\x (old)\\a_b", '\\', "D:\\X (Old)\\A_B"},
      {"q", '\\', "Q"},
      {"", '\\', ""},
      {"a.b:c", '\\', "A.b:c"},
      // On POSIX the separator starts a word; a backslash is just a character.
      {"/opt/program files/my-app/prog.exe", '/', "/Opt/Program Files/My-App/Prog.exe"},
      {"/USR/LOCAL/BIN/TOOL.EXE", '/', "/Usr/Local/Bin/Tool.exe"},
      {"/a\\b", '/', "/A\\b"},
      {"c:\\a/b", '\\', "C:\\A/b"},
  };
  // The input is printed on failure so that a failing row can be found.
  for (const auto& c : cases) EXPECT_EQ(settings::ProperCase(c.in, c.separator), c.out) << c.in;
}

// The path is changed in place and also returned. A separator is added only if the last character
// is not that same separator, so an empty path becomes just the separator.
TEST(AppendSeparator, OnlyWhereThePathDoesNotEndInOne) {
  const struct {
    std::string in;
    char separator;
    std::string out;
  } cases[] = {{"C:\\Tools\\Dog", '\\', "C:\\Tools\\Dog\\"},
               {"C:\\", '\\', "C:\\"},
               {"", '\\', "\\"},
               {"/opt/tobbelin", '\\', "/opt/tobbelin\\"},
               {"/opt/tobbelin", '/', "/opt/tobbelin/"},
               {"/", '/', "/"},
               {"", '/', "/"},
               {"C:\\Tools\\", '/', "C:\\Tools\\/"}};
  for (const auto& c : cases) {
    std::string path = c.in;
    EXPECT_EQ(settings::AppendSeparator(path, c.separator), c.out) << c.in;
    EXPECT_EQ(path, c.out) << c.in;
  }
}

TEST(IniPathFor, ReplacesTheExtensionsLetters) {
  // The last three characters are replaced with "ini" whatever their case, so "abc" gives "ini". A
  // path shorter than three characters throws Failure.
  EXPECT_EQ(settings::IniPathFor("C:\\Tools\\Dog\\Watch.exe"), "C:\\Tools\\Dog\\Watch.ini");
  EXPECT_EQ(settings::IniPathFor("C:\\TOOLS\\WATCH.EXE"), "C:\\TOOLS\\WATCH.ini");
  EXPECT_EQ(settings::IniPathFor("/opt/t/tobbelin.exe"), "/opt/t/tobbelin.ini");
  EXPECT_EQ(settings::IniPathFor("abc"), "ini");
  EXPECT_THROW(settings::IniPathFor("ab"), platform::Failure);
}

// The folder is everything before the last '/', but a root file keeps "/" and a bare name gives
// "". The stem drops from the last '.', except a leading dot, and dots in folder names are
// ignored.
TEST(PosixPath, FolderAndNameWithoutExtension) {
  const struct {
    const char* path;
    const char* folder;
    const char* stem;
  } cases[] = {
      {"/usr/bin/tobbelin", "/usr/bin", "tobbelin"},
      {"/opt/t/tobbelin.exe", "/opt/t", "tobbelin"},
      {"/tobbelin", "/", "tobbelin"},
      {"/home/u/a.b.c", "/home/u", "a.b"},
      {"/home/u/.hidden", "/home/u", ".hidden"},
      {"/home/u/.hidden.x", "/home/u", ".hidden"},
      {"/home/my.folder/prog", "/home/my.folder", "prog"},
      {"prog", "", "prog"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::posix::FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(platform::posix::StemOf(c.path), c.stem) << c.path;
  }
}

}  // namespace
}  // namespace tobbelin::test
