// Reads what `strace -f -ttt -o FILE` wrote and counts the system calls that
// began within a stretch of wall-clock time, by name, with the failed ones by
// error (EAGAIN ...).
#pragma once

#include <istream>
#include <map>
#include <string>

namespace bench {

struct SyscallTally {
  long calls = 0;
  std::map<std::string, long> errors;  // by errno name
};

// `from` and `to` are seconds since the epoch, as strace -ttt prints them.
std::map<std::string, SyscallTally> CountSyscalls(std::istream& trace, double from, double to);

}  // namespace bench
