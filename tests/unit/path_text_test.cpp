// Path texts: proper case, the settings file's name beside the executable,
// and a POSIX path's folder and file name.
#include <gtest/gtest.h>

#include "app/path_text.h"
#include "platform/failure.h"
#include "platform/posix/files.h"

namespace tobbelin::test {
namespace {

TEST(ProperCase, WordsStartUpperCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"c:\\program files\\my-app\\prog.exe", "C:\\Program Files\\My-App\\Prog.exe"},
      {"C:\\APPS\\TOOL.EXE", "C:\\Apps\\Tool.exe"},
      {"d:\\x (old)\\a_b", "D:\\X (Old)\\A_B"},
      {"q", "Q"},
      {"", ""},
      {"a.b:c", "A.b:c"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::ProperCase(c.in), c.out) << c.in;
}

TEST(IniPathFor, ReplacesTheExtensionsLetters) {
  EXPECT_EQ(app::IniPathFor("C:\\Tools\\Dog\\Watch.exe"), "C:\\Tools\\Dog\\Watch.ini");
  EXPECT_EQ(app::IniPathFor("C:\\TOOLS\\WATCH.EXE"), "C:\\TOOLS\\WATCH.ini");
  EXPECT_EQ(app::IniPathFor("/opt/t/tobbelin.exe"), "/opt/t/tobbelin.ini");
  EXPECT_EQ(app::IniPathFor("abc"), "ini");
  EXPECT_THROW(app::IniPathFor("ab"), platform::Failure);
}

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
