/*
 * Forwards bytes between one accepted client and the bus's socket on a thread of its own. The
 * constructor takes the socket path out of the bus address, listens at its own path and makes a
 * stop pipe before the thread starts. Run waits for one client or a stop, connects to the bus,
 * enlarges the client's send buffer and hands both sockets to Relay. Relay copies in each
 * direction until an end closes or the destructor closes the pipe's writing end.
 */
#include "tests/wayland/bus_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tobbelin::test::wayland {

namespace {

// The client's side holds this much: a flood of small messages, each
// costing about a kilobyte of socket memory, fits.
constexpr int kClientBuffer = 64 << 20;

sockaddr_un SocketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Throws rather than truncate a path that does not fit sun_path; the copy includes the
  // terminating null.
  if (path.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Loops over short writes and retries on EINTR; any other error, or a write of nothing, gives
// false.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

BusRelay::BusRelay(const std::filesystem::path& socket, const std::string& busAddress)
    : socket_(socket) {
  const std::string prefix = "unix:path=";
  if (!busAddress.starts_with(prefix)) throw std::runtime_error("not a socket: " + busAddress);
  // "unix:path=/tmp/b,x=1" gives "/tmp/b"; with no comma, find returns npos and substr takes the
  // rest of the address.
  busSocket_ = busAddress.substr(prefix.size(), busAddress.find(',') - prefix.size());
  // A socket file left from an earlier run would make bind fail.
  std::filesystem::remove(socket_);
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = SocketAddress(socket_.string());
  if (listener_ < 0 ||
      ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener_, 1) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot listen at " + socket_.string());
  }
  // The thread starts last, once every descriptor it polls exists.
  thread_ = std::thread([this] { Run(); });
}

BusRelay::~BusRelay() {
  ::close(stop_[1]);
  // Closing the writing end, just above, makes the reading end readable and wakes whichever poll
  // the thread is in. The join comes before the thread's descriptors are closed.
  thread_.join();
  ::close(stop_[0]);
  ::close(listener_);
  std::filesystem::remove(socket_);
}

void BusRelay::Run() {
  pollfd wait[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  while (::poll(wait, 2, -1) < 0 && errno == EINTR) {
  }
  // A stop before any client arrives ends the thread with nothing opened.
  if (wait[1].revents != 0) return;
  const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = SocketAddress(busSocket_);
  // SO_SNDBUFFORCE: past the system's limit on SO_SNDBUF, as root may.
  if (client >= 0 && bus >= 0 &&
      ::connect(bus, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
      ::setsockopt(client, SOL_SOCKET, SO_SNDBUFFORCE, &kClientBuffer, sizeof(kClientBuffer)) ==
          0) {
    // Relaying happens only when accept, socket, connect and the buffer setting all succeeded;
    // otherwise the client is simply closed.
    Relay(client, bus);
  }
  if (client >= 0) ::close(client);
  if (bus >= 0) ::close(bus);
}

void BusRelay::Relay(int client, int bus) {
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    // Rebuilt each round, because poll overwrites revents.
    pollfd wait[3] = {{client, POLLIN, 0}, {bus, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(wait, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop is checked before any data, so a busy relay still ends.
    if (wait[2].revents != 0) return;
    // Entry 0 is the client, whose bytes go to the bus; entry 1 is the bus, whose bytes go to the
    // client.
    for (const auto& [from, to] : {std::pair{0, bus}, std::pair{1, client}}) {
      if (wait[from].revents == 0) continue;
      const ssize_t n = ::read(wait[from].fd, buffer.data(), buffer.size());
      // End of file or an error on either side ends the relay, and Run then closes both sockets.
      if (n <= 0 || !WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) return;
    }
  }
}

}  // namespace tobbelin::test::wayland
