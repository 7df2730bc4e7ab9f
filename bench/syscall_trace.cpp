/*
 * Reads an strace log line by line and counts, by call name, each system call whose start time
 * falls in the half-open stretch [from, to), with failed calls also counted by errno name. Each
 * line is split into an optional process id, a timestamp and the rest. A call split by
 * "<unfinished ...>" is remembered per process until its "<... " line, which supplies the result.
 * A failure is counted only for a call that was itself counted. Lines without a '(' and signal or
 * exit lines are skipped.
 */
#include "bench/syscall_trace.h"

#include <cctype>
#include <sstream>

namespace bench {

namespace {

// True only for a non-empty run of decimal digits; this is how a leading process id is told apart
// from a timestamp.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The errno name of a failed call (" = -1 EAGAIN (...)"), or "" when it did not fail.
std::string ErrorOf(const std::string& line) {
  const auto equals = line.rfind(" = ");
  // rfind takes the last " = ", so one inside the arguments is passed over. For "read(3, ...) = -1
  // EAGAIN (Resource ...)", the text at equals + 3 is "-1 ", and reading from equals + 6 yields
  // "EAGAIN".
  if (equals == std::string::npos || line.compare(equals + 3, 3, "-1 ") != 0) return "";
  std::istringstream rest(line.substr(equals + 6));
  std::string name;
  rest >> name;
  return name;
}

}  // namespace

std::map<std::string, SyscallTally> CountSyscalls(std::istream& trace, double from, double to) {
  std::map<std::string, SyscallTally> tallies;
  std::map<std::string, std::string> unfinished;  // by process: the call counted, if any
  std::string line;
  while (std::getline(trace, line)) {
    std::istringstream in(line);
    std::string first;
    std::string stamp;
    in >> first;
    std::string process;
    // Without a process id, process stays empty, so every call shares one key in unfinished.
    if (AllDigits(first)) {
      process = first;
      in >> stamp;
    } else {
      stamp = first;
    }
    std::string rest;
    std::getline(in, rest);
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    rest = rest.substr(start);
    // A resumed line with no pending entry for its process is dropped.
    if (rest.rfind("<... ", 0) == 0) {  // the end of a call that another process interrupted
      const auto it = unfinished.find(process);
      if (it == unfinished.end()) continue;
      const std::string error = ErrorOf(rest);
      if (!it->second.empty() && !error.empty()) ++tallies[it->second].errors[error];
      unfinished.erase(it);
      continue;
    }
    const auto paren = rest.find('(');
    if (paren == std::string::npos || rest.rfind("---", 0) == 0 || rest.rfind("+++", 0) == 0) {
      continue;  // a signal or an exit
    }
    double time = 0;
    try {
      time = std::stod(stamp);
    } catch (const std::exception&) {
      continue;
    }
    // A call stamped exactly at `to` is left out.
    const bool inside = time >= from && time < to;
    const std::string name = rest.substr(0, paren);
    if (inside) ++tallies[name].calls;
    if (rest.find("<unfinished ...>") != std::string::npos) {
      // An empty name still marks the call as pending, so its resumed line is consumed without
      // being counted.
      unfinished[process] = inside ? name : "";
      continue;
    }
    const std::string error = ErrorOf(rest);
    if (inside && !error.empty()) ++tallies[name].errors[error];
  }
  return tallies;
}

}  // namespace bench
