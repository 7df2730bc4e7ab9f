// One running copy per executable and user: an exclusive lock on a file in
// the user's runtime folder, held for the life of the process. The kernel
// lets go of it when the process ends in any way, so a crashed copy never
// blocks the next start.
#pragma once

#include <string>

namespace platform::posix {

class InstanceLock {
 public:
  enum class Outcome {
    Taken,        // this process holds the lock now
    HeldByOther,  // another copy of this user holds it
    // The file is not this user's alone (another owner, writable by others,
    // a link, not a plain file): whoever holds it says nothing about our
    // copies, so it is neither used nor trusted.
    NotOurs,
    Unavailable,  // no lock file could be made at all
  };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock named after `executable` (its real path), in the folder
  // LockFilePath gives.
  Outcome Acquire(const std::string& executable);
  // The same with the lock file given.
  Outcome AcquireFile(const std::string& path);

 private:
  int fd_ = -1;
};

// The lock file for an executable: $XDG_RUNTIME_DIR/tobbelin-<hash>.lock, or
// in /tmp with the user's id in the name when there is no runtime folder.
std::string LockFilePath(const std::string& executable);
// The same with the runtime folder given; nullptr for none.
std::string LockFilePath(const std::string& executable, const char* runtimeFolder);

// The running executable's real path (from /proc/self/exe); empty if unknown.
std::string ExecutablePath();

}  // namespace platform::posix
