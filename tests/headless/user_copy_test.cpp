// A settings file beside an executable the user cannot write, as in a
// system-wide install: the position goes to the user's own copy, which is read
// from then on; a folder the user can write works as before.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "settings/commands.h"
#include "tests/fixture/ci.h"
#include "tests/headless/fixture.h"

namespace tobbelin::test::headless {
namespace {

namespace C = settings::Commands;

constexpr const char* kSection = "Ferrowind Tobbelin";
// What an administrator may put beside the executable.
constexpr const char* kDefaults =
    "; shipped defaults\r\n[Ferrowind "
    "Tobbelin]\r\nTop=1500\r\nLeft=3000\r\n[Admin]\r\nnote=kept\r\n";

unsigned Mode(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

// How the folder beside the executable comes to be out of the user's reach.
enum class Barrier {
  kFolderWithoutWritePermission,  // mode 0555
  kReadOnlyFile,                  // the folder is writable, the file is 0444
  kAnotherUsersFolder,            // the operating system refuses: see WritesAsAnotherUser
};

void PrintTo(Barrier barrier, std::ostream* out) {
  switch (barrier) {
    case Barrier::kFolderWithoutWritePermission:
      *out << "FolderWithoutWritePermission";
      break;
    case Barrier::kReadOnlyFile:
      *out << "ReadOnlyFile";
      break;
    case Barrier::kAnotherUsersFolder:
      *out << "AnotherUsersFolder";
      break;
  }
}

class UserCopyTest : public HeadlessTest {
 public:
  ~UserCopyTest() override { ::chmod(folder_.c_str(), 0755); }

 protected:
  UserCopyTest() {
    C::InitEnvironment();
    C::InitIniFile();
  }

  std::string Read(const std::string& key) { return C::ReadIni(kSection, key, C::IniFile, "-"); }
  void Write(const std::string& key, const std::string& value) {
    C::WriteIni(kSection, key, value, C::IniFile);
  }

  // Runs `writes` where the operating system itself refuses to write the
  // folder beside the executable: in a child process that becomes the user
  // nobody (which needs this one to be root). The user's configuration
  // folder is made by the child. True when it ran.
  bool WritesAsAnotherUser(const std::function<void()>& writes) {
    const pid_t child = ::fork();
    if (child == 0) {
      constexpr uid_t kNobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(2);
      }
      // Really out of reach: a refusal by the system, not by the file's mode.
      if (::access(folder_.c_str(), W_OK) == 0) ::_exit(3);
      writes();
      ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  // Makes the file or folder beside the executable unwritable as `barrier`
  // says, then runs `writes` under it.
  void WriteBehind(Barrier barrier, const std::function<void()>& writes) {
    switch (barrier) {
      case Barrier::kFolderWithoutWritePermission:
        ::chmod(folder_.c_str(), 0555);
        writes();
        break;
      case Barrier::kReadOnlyFile:
        ::chmod(IniPath().c_str(), 0444);
        writes();
        break;
      case Barrier::kAnotherUsersFolder:
        ASSERT_TRUE(WritesAsAnotherUser(writes));
        break;
    }
  }
};

class UnwritableBesideTest : public UserCopyTest, public ::testing::WithParamInterface<Barrier> {};

TEST_P(UnwritableBesideTest, TheWriteGoesToTheUsersOwnCopyStartedFromTheFileBeside) {
  if (GetParam() == Barrier::kAnotherUsersFolder && !MayActAsAnotherUser()) {
    GTEST_SKIP() << "another user needs root";
  }
  WriteIniText(kDefaults);
  EXPECT_EQ(Read("Top"), "1500");
  WriteBehind(GetParam(), [&] { Write("Top", "600"); });

  EXPECT_EQ(ReadIniText(), kDefaults);
  EXPECT_EQ(ReadFile(UserCopyPath()),
            "; shipped defaults\r\n[Ferrowind Tobbelin]\r\nTop=600\r\nLeft=3000\r\n[Admin]\r\n"
            "note=kept\r\n");
  EXPECT_EQ(Read("Top"), "600");
  EXPECT_EQ(Read("Left"), "3000");  // a default not written keeps its value
  // Made for the user alone, the configuration folder too since it was missing.
  EXPECT_EQ(Mode(config_), 0700u);
  EXPECT_EQ(Mode(config_ / "tobbelin"), 0700u);
  EXPECT_EQ(Mode(UserCopyPath()), 0600u);
}

INSTANTIATE_TEST_SUITE_P(Barriers, UnwritableBesideTest,
                         ::testing::Values(Barrier::kFolderWithoutWritePermission,
                                           Barrier::kReadOnlyFile, Barrier::kAnotherUsersFolder),
                         [](const ::testing::TestParamInfo<Barrier>& param) {
                           return ::testing::PrintToString(param.param);
                         });

TEST_F(UserCopyTest, WithoutAFileBesideTheUsersCopyHoldsJustThePosition) {
  if (!MayActAsAnotherUser()) GTEST_SKIP() << "another user needs root";
  ASSERT_TRUE(WritesAsAnotherUser([&] {
    Write("Top", "600");
    Write("Left", "-150");
  }));
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
  EXPECT_EQ(ReadFile(UserCopyPath()), "[Ferrowind Tobbelin]\r\nTop=600\r\nLeft=-150\r\n");
  EXPECT_EQ(Read("Left"), "-150");
}

TEST_F(UserCopyTest, TheUsersCopyKeepsWinningOnceTheFolderIsWritableAgain) {
  WriteIniText(kDefaults);
  ::chmod(folder_.c_str(), 0555);
  Write("Top", "600");
  ::chmod(folder_.c_str(), 0755);

  EXPECT_EQ(Read("Top"), "600");
  Write("Top", "900");  // written where it will be read
  EXPECT_EQ(Read("Top"), "900");
  EXPECT_EQ(ReadIniText(), kDefaults);
  // A new key too, though the file beside could take it now.
  Write("Extra", "1");
  EXPECT_EQ(ReadIniText(), kDefaults);
  EXPECT_EQ(Read("Extra"), "1");
}

TEST_F(UserCopyTest, AWritableFolderKeepsEverythingBesideTheExecutable) {
  Write("Top", "600");
  Write("Left", "30");
  EXPECT_EQ(ReadIniText(), "[Ferrowind Tobbelin]\r\nTop=600\r\nLeft=30\r\n");
  EXPECT_FALSE(std::filesystem::exists(config_));
}

TEST_F(UserCopyTest, WhereNoCopyCanBeMadeNothingIsWrittenAndTheDefaultsStillRead) {
  WriteIniText(kDefaults);
  std::ofstream(config_) << "a file where the configuration folder should be";
  ::chmod(folder_.c_str(), 0555);
  Write("Top", "600");
  EXPECT_EQ(Read("Top"), "1500");
  EXPECT_EQ(ReadIniText(), kDefaults);
  EXPECT_TRUE(std::filesystem::is_regular_file(config_));
}

}  // namespace
}  // namespace tobbelin::test::headless
