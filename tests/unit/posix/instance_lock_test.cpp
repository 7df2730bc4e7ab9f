// The lock that keeps one copy running, within one process: a second lock
// on the same file is refused while the first is held, and granted after; a
// lock file that is not this user's alone is never used.
#include "platform/posix/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/fixture/ci.h"

namespace tobbelin::test {
namespace {

using platform::posix::InstanceLock;
using platform::posix::LockFilePath;
using Outcome = InstanceLock::Outcome;

// Each test gets its own folder under the temp directory, named by process id, and XDG_RUNTIME_DIR
// points there so that LockFilePath lands inside it. TearDown restores the variable and removes
// the folder.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("tobbelin-lock-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

// The three locks are taken inside one scope. When it ends, their destructors let go, so a fresh
// lock on "/opt/a" is granted again.
TEST_F(InstanceLockTest, OneHolderPerExecutableUntilItLetsGo) {
  {
    InstanceLock first;
    ASSERT_EQ(first.Acquire("/opt/a/tobbelin"), Outcome::Taken);
    InstanceLock second;
    EXPECT_EQ(second.Acquire("/opt/a/tobbelin"), Outcome::HeldByOther);
    InstanceLock other;
    EXPECT_EQ(other.Acquire("/opt/b/tobbelin"), Outcome::Taken);  // another executable
  }
  InstanceLock again;
  EXPECT_EQ(again.Acquire("/opt/a/tobbelin"), Outcome::Taken);
}

TEST_F(InstanceLockTest, TheFileLivesInTheRuntimeFolderOrElseInTmpByUser) {
  const std::string path = LockFilePath("/opt/a/tobbelin");
  // The lock file sits directly in the runtime folder, and its name differs by executable path.
  EXPECT_EQ(std::filesystem::path(path).parent_path(), folder_);
  EXPECT_NE(path, LockFilePath("/opt/b/tobbelin"));
  ::unsetenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
  // Without XDG_RUNTIME_DIR, the name starts "/tmp/tobbelin-<uid>-", so each user has a separate
  // file.
  EXPECT_EQ(
      LockFilePath("/opt/a/tobbelin").rfind("/tmp/tobbelin-" + std::to_string(::getuid()) + "-", 0),
      0u);
}

// AcquireFile is given the exact path. A plain file is accepted only if group and others cannot
// write to it. A link, a second hard link, a FIFO or a folder is NotOurs.
TEST_F(InstanceLockTest, WhatIsFoundAtThePath) {
  using std::filesystem::path;
  const auto file = [](const path& at, std::filesystem::perms mode) {
    std::ofstream(at) << "";
    std::filesystem::permissions(at, mode);
  };
  using P = std::filesystem::perms;
  const struct {
    const char* name;
    std::function<void(const path&)> make;  // puts something at the lock's path
    Outcome outcome;
  } cases[] = {
      {"nothing", [](const path&) {}, Outcome::Taken},
      {"a file of ours", [&](const path& at) { file(at, P::owner_read | P::owner_write); },
       Outcome::Taken},
      {"a file of ours that others may read",
       [&](const path& at) { file(at, P::owner_read | P::owner_write | P::others_read); },
       Outcome::Taken},
      {"a file of ours that others may write",
       [&](const path& at) { file(at, P::owner_read | P::owner_write | P::others_write); },
       Outcome::NotOurs},
      {"a file of ours that the group may write",
       [&](const path& at) { file(at, P::owner_read | P::owner_write | P::group_write); },
       Outcome::NotOurs},
      {"a link to a file of ours",
       [&](const path& at) {
         // at is const, so path(at) makes a copy before appending ".real"; the link at "at" then
         // points to that real file.
         file(path(at) += ".real", P::owner_read | P::owner_write);
         std::filesystem::create_symlink(path(at) += ".real", at);
       },
       Outcome::NotOurs},
      {"a link to nowhere",
       [&](const path& at) { std::filesystem::create_symlink(folder_ / "never-made", at); },
       Outcome::NotOurs},
      {"a second name of a file of ours",
       [&](const path& at) {
         file(path(at) += ".real", P::owner_read | P::owner_write);
         std::filesystem::create_hard_link(path(at) += ".real", at);
       },
       Outcome::NotOurs},
      {"a FIFO", [](const path& at) { ::mkfifo(at.c_str(), 0600); }, Outcome::NotOurs},
      {"a folder", [](const path& at) { std::filesystem::create_directory(at); }, Outcome::NotOurs},
  };
  // The counter gives each case its own path, so that what one case leaves behind does not change
  // the next.
  int n = 0;
  for (const auto& c : cases) {
    const path at = folder_ / ("case-" + std::to_string(n++) + ".lock");
    c.make(at);
    InstanceLock lock;
    EXPECT_EQ(lock.AcquireFile(at.string()), c.outcome) << c.name;
  }
  // A link is never followed, not even to make its target.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "never-made"));
}

TEST_F(InstanceLockTest, AFileOfAnotherUserIsNotOurs) {
  // Giving a file to another uid needs chown, which is why the test is skipped otherwise.
  if (!MayActAsAnotherUser()) GTEST_SKIP() << "only root may give a file away";
  constexpr uid_t kNobody = 65534;
  for (const mode_t mode : {0644, 0600, 0666}) {
    const auto at = folder_ / ("nobody-" + std::to_string(mode) + ".lock");
    std::ofstream(at) << "";
    ASSERT_EQ(::chown(at.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(at.c_str(), mode), 0);
    InstanceLock lock;
    EXPECT_EQ(lock.AcquireFile(at.string()), Outcome::NotOurs) << std::oct << mode;
  }
}

// If the parent folder is missing, the result is Unavailable rather than NotOurs.
TEST_F(InstanceLockTest, NoFolderForTheFileIsUnavailable) {
  InstanceLock lock;
  EXPECT_EQ(lock.AcquireFile((folder_ / "missing" / "x.lock").string()), Outcome::Unavailable);
}

}  // namespace
}  // namespace tobbelin::test
