#include "platform/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace platform::posix {

namespace {

// FNV-1a: a stable short name for a long path.
std::string HashText(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[static_cast<std::size_t>(i)] = kDigits[hash & 15];
  return hex;
}

// A file only this user can have made and only this user can change.
bool OursAlone(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_nlink == 1;
}

}  // namespace

std::string LockFilePath(const std::string& executable) {
  return LockFilePath(executable, std::getenv("XDG_RUNTIME_DIR"));  // NOLINT(concurrency-mt-unsafe)
}

std::string LockFilePath(const std::string& executable, const char* runtimeFolder) {
  const std::string name = "tobbelin-" + HashText(executable) + ".lock";
  if (runtimeFolder != nullptr && *runtimeFolder == '/') {
    return std::string(runtimeFolder) + "/" + name;
  }
  return "/tmp/tobbelin-" + std::to_string(::getuid()) + "-" + name;
}

std::string ExecutablePath() {
  // The kernel's link to the running file, resolved.
  char* path = ::realpath("/proc/self/exe", nullptr);
  if (path == nullptr) return {};
  std::string resolved = path;
  std::free(path);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own
  return resolved;
}

InstanceLock::Outcome InstanceLock::Acquire(const std::string& executable) {
  return AcquireFile(LockFilePath(executable));
}

InstanceLock::Outcome InstanceLock::AcquireFile(const std::string& path) {
  if (fd_ >= 0) return Outcome::Taken;
  // /tmp is shared with other users: no following links, no blocking on a
  // FIFO put there; a lock needs no more than reading.
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    // Refused because of what is there (a link, another user's file in a
    // sticky folder), or because nothing can be made?
    struct stat there {};
    const bool other = ::lstat(path.c_str(), &there) == 0 && !OursAlone(there);
    return other ? Outcome::NotOurs : Outcome::Unavailable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !OursAlone(st)) {
    ::close(fd);
    return Outcome::NotOurs;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? Outcome::HeldByOther : Outcome::Unavailable;
  }
  fd_ = fd;
  return Outcome::Taken;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform::posix
