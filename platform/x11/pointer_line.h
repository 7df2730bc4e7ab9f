// Where the pointer is, asked on an X connection of its own. Every tick asks;
// on the main connection Xlib spends six system calls on the question (it
// waits for the socket before writing, and reads its queue again after the
// answer), and an answer read there may bring events along that Xlib would
// only see at its next read. This connection carries nothing but the
// question and its answer: one write, one read that waits for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/win_types.h"

// XCB's own type, declared as its header does.
struct xcb_connection_t;

namespace platform::x11 {

class PointerLine {
 public:
  // Connects to the display `name` names; nullptr when it cannot.
  static std::unique_ptr<PointerLine> Open(const char* name);
  ~PointerLine();
  PointerLine(const PointerLine&) = delete;
  PointerLine& operator=(const PointerLine&) = delete;

  // The pointer in root coordinates, asked of the screen whose root window
  // is `root`; none once the line has failed (the caller asks elsewhere).
  std::optional<POINT> Position(std::uint32_t root);

 private:
  PointerLine(xcb_connection_t* connection, int fd);
  void Close();

  xcb_connection_t* connection_;
  int fd_;
};

}  // namespace platform::x11
