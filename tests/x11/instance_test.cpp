// One copy at a time: a second start ends at once without a window and
// without reading the settings file; many starts at once leave one; another
// user cannot keep it from starting. (A copy that dies lets the next one run:
// lifetime_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>

#include "platform/posix/instance_lock.h"
#include "tests/fixture/ci.h"
#include "tests/fixture/wait.h"
#include "tests/x11/desktop.h"
#include "tests/x11/shown_head.h"

namespace tobbelin::test::x11 {
namespace {

TEST(InstanceTest, ASecondStartEndsAtOnceWithoutWindowOrSettings) {
  Desktop desktop;
  Companion companion(desktop.ClientEnvironment());
  companion.WriteSettings("[Ferrowind Tobbelin]\r\nTop=1500\r\nLeft=1500\r\n");
  Child& first = companion.Start();
  ASSERT_NE(WaitForWindow(desktop, companion), 0u);

  // Any opening of the settings file from here on shows up here.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, companion.SettingsPath().c_str(), IN_OPEN | IN_ACCESS), 0);
  desktop.WatchNewWindows();

  Child& second = companion.Start();
  const auto code = second.WaitExit(kEndsWithin);
  ASSERT_TRUE(code.has_value()) << "the second copy is still running";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(desktop.NewWindows(), 0);
  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the settings file was opened";
  ::close(watch);
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(desktop.ClientsOfClass("tobbelin").size(), 1u);
}

TEST(InstanceTest, TwentyStartsAtOnceLeaveOneWindow) {
  Desktop desktop;
  Companion companion(desktop.ClientEnvironment());
  std::list<Child*> runs;
  for (int i = 0; i < 20; ++i) runs.push_back(&companion.Start());
  const auto running = [&] {
    int n = 0;
    for (Child* run : runs) n += run->Running() ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return running() == 1; }, kEndsWithin)) << running() << " still run";
  for (Child* run : runs) {
    if (!run->Running()) {
      EXPECT_EQ(run->ExitCode(), 0);
    }
  }
  ASSERT_NE(WaitForWindow(desktop, companion), 0u);
  EXPECT_EQ(desktop.ClientsOfClass("tobbelin").size(), 1u);
}

// True while some process holds a lock on the file.
bool Locked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

TEST(InstanceTest, ALockFileMadeAndHeldByAnotherUserDoesNotStopTheStart) {
  if (!MayActAsAnotherUser()) GTEST_SKIP() << "another user needs root";
  constexpr uid_t kNobody = 65534;
  Desktop desktop;
  Companion companion(desktop.ClientEnvironment());
  companion.UseSharedLockFolder();
  const std::string lock = platform::posix::LockFilePath(
      std::filesystem::canonical(companion.AppFolder() / "tobbelin"), nullptr);
  struct RemoveAtEnd {
    std::string path;
    ~RemoveAtEnd() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } removeAtEnd{lock};
  // Another user was there first: made the file and holds a lock on it.
  Child squatter({{"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                   "--regid=" + std::to_string(kNobody), "--clear-groups", "/usr/bin/flock", lock,
                   "/bin/sleep", "60"},
                  {"PATH=/usr/bin:/bin"},
                  "/",
                  ""});
  ASSERT_TRUE(WaitUntil([&] { return Locked(lock); })) << "nobody holds " << lock;
  struct stat st {};
  ASSERT_EQ(::stat(lock.c_str(), &st), 0);
  ASSERT_EQ(st.st_uid, kNobody);

  Child& run = companion.Start();
  EXPECT_NE(WaitForWindow(desktop, companion), 0u);
  EXPECT_TRUE(run.Running());
  // It says why it starts without the check, in one line.
  const std::string output = companion.Output();
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_NE(output.find(lock), std::string::npos) << output;
}

}  // namespace
}  // namespace tobbelin::test::x11
