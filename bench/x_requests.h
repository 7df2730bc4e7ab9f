// Counts the requests one process sends to the X server, on all of its
// connections, by kind, through the server's RECORD extension: what the
// server saw, however the client is built. The server names each
// connection's process (its X-Resource extension).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>

namespace bench {

class XRequestCounter {
 public:
  struct Tally {
    long requests = 0;
    long bytes = 0;
  };

  // Fails (ok() false) when the server has no RECORD or cannot tell which
  // process a connection belongs to.
  XRequestCounter(const char* displayName, pid_t process);
  ~XRequestCounter();
  XRequestCounter(const XRequestCounter&) = delete;
  XRequestCounter& operator=(const XRequestCounter&) = delete;

  bool ok() const { return context_ != 0; }

  // Counting starts once the server confirms it; the tallies start at zero.
  void Start();
  // Reads what the server has recorded so far; call it often while counting.
  void Pump();
  void Stop();

  // Wall-clock times (as strace prints them) when counting started and stopped.
  std::chrono::system_clock::time_point started() const { return started_; }
  std::chrono::system_clock::time_point stopped() const { return stopped_; }

  // By request name ("QueryPointer", "MIT-SHM 3" ...).
  const std::map<std::string, Tally>& tallies() const { return tallies_; }
  long Count(const std::string& name) const;

 private:
  static void Intercept(XPointer self, XRecordInterceptData* data);
  std::string Name(int major, int minor) const;
  // Whether the connection whose resources begin at `idBase` is the process's.
  bool Ours(XID idBase);
  void PumpUntil(const bool& flag);

  Display* control_ = nullptr;
  Display* data_ = nullptr;
  XRecordContext context_ = 0;
  std::map<int, std::string> extensions_;  // major opcode -> name
  std::map<std::string, Tally> tallies_;
  pid_t process_;
  std::map<XID, bool> ours_;  // by connection, as the server answered
  bool counting_ = false;
  bool begun_ = false;
  bool ended_ = false;
  std::chrono::system_clock::time_point started_;
  std::chrono::system_clock::time_point stopped_;
};

}  // namespace bench
