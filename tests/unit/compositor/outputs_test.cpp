// The compositor's outputs are asked on a connection of the program's own,
// to the compositor WAYLAND_DISPLAY names: a socket handed to the process in
// WAYLAND_SOCKET is neither used, nor closed, nor taken from the
// environment.
#include "platform/compositor/outputs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/folders.h"

namespace tobbelin::test {
namespace {

using namespace std::chrono_literals;

// A listening socket at `path`, as a compositor's; it never answers.
int Listen(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(::listen(fd, 4), 0);
  return fd;
}

// Whether `fd` has bytes to read now.
bool Readable(int fd) {
  char byte = 0;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) > 0;
}

TEST(CompositorOutputsTest, AskedOfTheNamedCompositorNeverOnTheHandedSocket) {
  const std::filesystem::path folder = FreshFolder("outputs");
  const int compositor = Listen(folder / "wayland-test");
  int handed[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handed), 0);
  const std::string handedText = std::to_string(handed[0]);
  // NOLINTBEGIN(concurrency-mt-unsafe): one thread
  ::setenv("WAYLAND_SOCKET", handedText.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  struct Case {
    std::string display;
    bool reachesCompositor;
  };
  for (const Case& c : {Case{"wayland-test", true}, Case{(folder / "wayland-test").string(), true},
                        Case{"wayland-none", false}}) {
    SCOPED_TRACE(c.display);
    ::setenv("WAYLAND_DISPLAY", c.display.c_str(), 1);
    EXPECT_FALSE(platform::compositor::AskCompositorOutputs(50ms).has_value());  // nobody answers
    const int connection = ::accept(compositor, nullptr, nullptr);
    EXPECT_EQ(connection >= 0, c.reachesCompositor);
    if (connection >= 0) ::close(connection);
    EXPECT_GE(::fcntl(handed[0], F_GETFD), 0) << "the handed socket was closed";
    EXPECT_FALSE(Readable(handed[1])) << "something was sent on the handed socket";
    const char* left = std::getenv("WAYLAND_SOCKET");
    EXPECT_EQ(left != nullptr ? left : "", handedText);
  }
  ::unsetenv("WAYLAND_SOCKET");
  ::unsetenv("WAYLAND_DISPLAY");
  // NOLINTEND(concurrency-mt-unsafe)
  ::close(handed[0]);
  ::close(handed[1]);
  ::close(compositor);
  std::filesystem::remove_all(folder);
}

// A compositor that answers only when the test lets it: it reads what the
// program asked on `fd`, and answers in Wayland's wire format with one
// output of 2560x1600 pixels at scale 2, whose area is 1280x800 at (0, 0).
class FakeCompositor {
 public:
  explicit FakeCompositor(int fd) : fd_(fd) {}
  ~FakeCompositor() { ::close(fd_); }
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;

  // Answers everything asked so far; false when nothing was asked.
  bool Answer() {
    std::vector<std::uint32_t> words;
    pollfd ready{fd_, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0) {
      std::uint32_t word[256];
      const ssize_t got = ::recv(fd_, word, sizeof(word), 0);
      if (got <= 0) break;
      words.insert(words.end(), word, word + got / 4);
    }
    for (std::size_t at = 0; at + 2 <= words.size();) {
      const std::uint32_t object = words[at];
      const std::uint32_t opcode = words[at + 1] & 0xFFFF;
      const std::size_t size = words[at + 1] >> 16;
      Request(object, opcode, &words[at + 2]);
      at += size / 4;
    }
    return !words.empty();
  }

 private:
  void Send(std::uint32_t object, std::uint32_t opcode, std::vector<std::uint32_t> args) {
    std::vector<std::uint32_t> message = {
        object, static_cast<std::uint32_t>((8 + args.size() * 4) << 16) | opcode};
    message.insert(message.end(), args.begin(), args.end());
    ASSERT_EQ(::send(fd_, message.data(), message.size() * 4, MSG_NOSIGNAL),
              static_cast<ssize_t>(message.size() * 4));
  }

  // A global's event: its name, its interface (a string, padded) and version.
  void Global(std::uint32_t name, const std::string& interface, std::uint32_t version) {
    std::vector<std::uint32_t> args = {name, static_cast<std::uint32_t>(interface.size() + 1)};
    std::vector<std::uint32_t> text((interface.size() + 4) / 4, 0);
    std::memcpy(text.data(), interface.data(), interface.size());
    args.insert(args.end(), text.begin(), text.end());
    args.push_back(version);
    Send(registry_, 0, args);
  }

  void Request(std::uint32_t object, std::uint32_t opcode, const std::uint32_t* args) {
    if (object == 1 && opcode == 1) {  // wl_display.get_registry
      registry_ = args[0];
      Global(1, "wl_output", 2);
      Global(2, "zxdg_output_manager_v1", 3);
    } else if (object == 1 && opcode == 0) {  // wl_display.sync: done, then the id is free
      Send(args[0], 0, {0});
      Send(1, 1, {args[0]});
    } else if (object == registry_ && opcode == 0) {  // wl_registry.bind
      const std::uint32_t name = args[0];
      const std::uint32_t id = args[1 + (args[1] + 3) / 4 + 2];
      if (name == 2) manager_ = id;
      if (name != 1) return;
      Send(id, 1, {3, 2560, 1600, 60000});           // mode: current and preferred
      Send(id, 3, {2});                              // scale
      Send(id, 2, {});                               // done
    } else if (object == manager_ && opcode == 1) {  // get_xdg_output
      Send(args[0], 0, {0, 0});                      // logical position
      Send(args[0], 1, {1280, 800});                 // logical size
      Send(args[0], 2, {});                          // done
    }
  }

  int fd_;
  std::uint32_t registry_ = 0;
  std::uint32_t manager_ = 0;
};

// The program asks and goes on: it is answered when the compositor gets to
// it, however late, and asks again after a question nobody answers, each
// time a while later.
class OutputsAskerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = FreshFolder("outputs-asker");
    compositor_ = Listen(folder_ / "wayland-test");
    // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread
    ::setenv("WAYLAND_DISPLAY", (folder_ / "wayland-test").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("WAYLAND_DISPLAY");  // NOLINT(concurrency-mt-unsafe)
    ::close(compositor_);
    std::filesystem::remove_all(folder_);
  }
  // The program's connection, once it has connected.
  int Accept() const { return ::accept(compositor_, nullptr, nullptr); }

  std::filesystem::path folder_;
  int compositor_ = -1;
};

using Asker = platform::compositor::OutputsAsker;

TEST_F(OutputsAskerTest, ALateAnswerIsTakenWhenItComes) {
  Asker asker(10s);
  const Asker::Clock::time_point start{};
  asker.Ask(start);  // returns with nothing answered yet
  const int connection = Accept();
  ASSERT_GE(connection, 0);
  FakeCompositor compositor(connection);
  EXPECT_FALSE(asker.Tick(false, start + 1s));
  EXPECT_FALSE(asker.Outputs().has_value());
  // The answer, in its two rounds, each read when it has come.
  bool answered = false;
  for (int round = 0; round < 4 && !answered; ++round) {
    ASSERT_TRUE(compositor.Answer()) << "round " << round << ": nothing asked";
    pollfd ready{asker.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 1000), 1);
    answered = asker.Tick(true, start + 9s);
  }
  ASSERT_TRUE(answered);
  ASSERT_TRUE(asker.Outputs().has_value());
  ASSERT_EQ(asker.Outputs()->size(), 1u);
  const auto& output = asker.Outputs()->front();
  EXPECT_EQ(output.scale, 2);
  EXPECT_EQ(output.mode.cx, 2560);
  EXPECT_EQ(output.mode.cy, 1600);
  EXPECT_EQ(output.logical.right, 1280);
  EXPECT_EQ(output.logical.bottom, 800);
  EXPECT_EQ(asker.Fd(), -1) << "the question's connection stays open";
  EXPECT_FALSE(asker.Due().has_value()) << "asked again though answered";
}

TEST_F(OutputsAskerTest, AQuestionNobodyAnswersIsAskedAgainLaterEachTime) {
  Asker asker(2s, 1s, 4s);
  const Asker::Clock::time_point start{};
  asker.Ask(start);
  int connection = Accept();
  ASSERT_GE(connection, 0);
  ::close(connection);
  // Given up at its end; asked again after 1 s, then 2 s, then 4 s at most.
  Asker::Clock::time_point now = start + 2s;
  const std::vector<std::chrono::seconds> waits = {1s, 2s, 4s, 4s};
  for (std::size_t i = 0; i < waits.size(); ++i) {
    const std::chrono::seconds wait = waits[i];
    SCOPED_TRACE(i);
    EXPECT_FALSE(asker.Tick(false, now - 1ms));
    EXPECT_NE(asker.Fd(), -1) << "given up before its time";
    EXPECT_FALSE(asker.Tick(false, now));
    EXPECT_EQ(asker.Fd(), -1) << "not given up";
    ASSERT_TRUE(asker.Due().has_value());
    EXPECT_EQ(*asker.Due() - now, Asker::Clock::duration(wait));
    EXPECT_FALSE(asker.Tick(false, now + wait - 1ms));
    EXPECT_LT(Accept(), 0) << "asked again too soon";
    now += wait;
    EXPECT_FALSE(asker.Tick(false, now));
    connection = Accept();
    ASSERT_GE(connection, 0) << "not asked again";
    now += 2s;
    if (i + 1 == waits.size()) {
      // A later try that is answered is taken.
      FakeCompositor compositor(connection);
      bool answered = false;
      for (int round = 0; round < 4 && !answered; ++round) {
        ASSERT_TRUE(compositor.Answer());
        pollfd ready{asker.Fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 1000), 1);
        answered = asker.Tick(true, now - 1s);
      }
      EXPECT_TRUE(answered);
      EXPECT_TRUE(asker.Outputs().has_value());
      break;
    }
    ::close(connection);
  }
}

}  // namespace
}  // namespace tobbelin::test
