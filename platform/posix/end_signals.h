// SIGTERM and SIGINT, taken as events of the message loop rather than
// ending the process where it stands: so that what the program left in
// another process (the KWin script) is taken back first. The process then
// ends by the same signal, as it would have without this.
#pragma once

#include <memory>

namespace platform::posix {

class EndSignals {
 public:
  // Blocks the two signals and reads them from a descriptor; nullptr when it
  // cannot (they then end the process as ever).
  static std::unique_ptr<EndSignals> Catch();
  // Lets them end the process again.
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // For the message loop's poll.
  int Fd() const { return fd_; }
  // The signal that came (the descriptor was readable), 0 for none.
  int Take();
  // Ends the process by `signal`, as if it had never been caught.
  [[noreturn]] static void EndBy(int signal);

 private:
  explicit EndSignals(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform::posix
