// The compositor's outputs are asked on a connection of the program's own,
// to the compositor WAYLAND_DISPLAY names: a socket handed to the process in
// WAYLAND_SOCKET is neither used, nor closed, nor taken from the
// environment.
#include "platform/compositor/outputs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace tobbelin::test
