/*
 * Turns SIGTERM and SIGINT into reads on a descriptor. Catch blocks both on the calling thread and
 * opens a nonblocking signalfd for them; Take reads one waiting signal's number, and destruction
 * closes the descriptor and unblocks them. EndBy then ends the process by the signal taken.
 */
#include "platform/posix/end_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform::posix {

namespace {

sigset_t Both() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

std::unique_ptr<EndSignals> EndSignals::Catch() {
  const sigset_t set = Both();
  // Blocking comes first, so that either signal waits for the descriptor instead of ending the
  // process.
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return nullptr;
  const int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    // When there is no descriptor, the signals are unblocked again and end the process as before.
    static_cast<void>(::pthread_sigmask(SIG_UNBLOCK, &set, nullptr));
    return nullptr;
  }
  return std::unique_ptr<EndSignals>(new EndSignals(fd));
}

EndSignals::~EndSignals() {
  ::close(fd_);
  const sigset_t set = Both();
  static_cast<void>(::pthread_sigmask(SIG_UNBLOCK, &set, nullptr));
}

int EndSignals::Take() {
  signalfd_siginfo info{};
  // A read that fails or falls short, as when no signal is waiting, gives 0.
  if (::read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

void EndSignals::EndBy(int signal) {
  // The default action, unblocked and raised, makes the process end by that signal; _Exit's 128 +
  // signal, 143 for SIGTERM's 15, is the exit status a shell shows for it.
  static_cast<void>(::signal(signal, SIG_DFL));
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  static_cast<void>(::pthread_sigmask(SIG_UNBLOCK, &set, nullptr));
  static_cast<void>(::raise(signal));
  std::_Exit(128 + signal);  // not reached: the signal ends the process
}

}  // namespace platform::posix
