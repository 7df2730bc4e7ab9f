#include "platform/x11/pointer_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cerrno>
#include <cstring>

namespace platform::x11 {

namespace {

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::unique_ptr<PointerLine> PointerLine::Open(const char* name) {
  xcb_connection_t* connection = xcb_connect(name, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  // XCB made the connection (address, authorization, the server's welcome)
  // and is not used on it again: the questions and answers below are the
  // protocol's own bytes, and a read waits for its answer.
  const int fd = xcb_get_file_descriptor(connection);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<PointerLine>(new PointerLine(connection, fd));
}

PointerLine::PointerLine(xcb_connection_t* connection, int fd) : connection_(connection), fd_(fd) {}

PointerLine::~PointerLine() {
  Close();
}

void PointerLine::Close() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
  connection_ = nullptr;
}

std::optional<POINT> PointerLine::Position(std::uint32_t root) {
  if (connection_ == nullptr) return std::nullopt;
  // In the byte order XCB announced for this machine; the length counts
  // 4-byte units.
  const xcb_query_pointer_request_t request{XCB_QUERY_POINTER, 0, 2, root};
  static_assert(sizeof request == 8);
  if (!WriteAll(fd_, &request, sizeof request)) {
    Close();
    return std::nullopt;
  }
  for (;;) {
    // Every answer and event is 32 bytes at least; the reply's fields come first.
    std::uint8_t bytes[32];
    if (!ReadAll(fd_, bytes, sizeof bytes)) break;
    xcb_query_pointer_reply_t reply;
    static_assert(sizeof reply <= sizeof bytes);
    std::memcpy(&reply, bytes, sizeof reply);
    if (reply.response_type == 1) return POINT{reply.root_x, reply.root_y};
    if (reply.response_type == 0) break;  // an error: nothing to wait for
    // An event the server sends every client (a keyboard mapping changed):
    // passed over, with what a long one carries beyond 32 bytes.
    if ((reply.response_type & 0x7F) == XCB_GE_GENERIC) {
      std::uint8_t rest[256];
      for (std::size_t left = std::size_t{reply.length} * 4; left > 0;) {
        const std::size_t chunk = left < sizeof rest ? left : sizeof rest;
        if (!ReadAll(fd_, rest, chunk)) {
          Close();
          return std::nullopt;
        }
        left -= chunk;
      }
    }
  }
  Close();
  return std::nullopt;
}

}  // namespace platform::x11
