#include "platform/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace platform::posix {

namespace {

// Settings files are small; a larger file is not one of ours.
constexpr off_t kLargestFile = off_t{16} * 1024 * 1024;
// A temporary copy untouched this long (seconds) belongs to no running
// writer: one takes milliseconds. Generous, for clocks of network folders.
constexpr std::time_t kStaleAfter = std::time_t{10} * 60;

std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Where a write to `path` lands: the path itself, or, through a chain of
// symbolic links, what the last one names, whether that exists or not.
// Nothing for a chain that does not end.
std::optional<std::string> WriteTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return std::nullopt;
    link.resize(static_cast<std::size_t>(n));
    current = link.front() == '/' ? link : Folder(current) + "/" + link;
  }
  return std::nullopt;
}

// A name mkstemp makes for a temporary copy of `file`: "<file>.XXXXXX".
bool IsTemporaryOf(const std::string& name, const std::string& file) {
  constexpr std::size_t kRandom = 6;
  if (name.size() != file.size() + 1 + kRandom || name.compare(0, file.size(), file) != 0 ||
      name[file.size()] != '.') {
    return false;
  }
  return std::all_of(name.end() - kRandom, name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes what writers killed mid-write left beside `target`: temporary
// copies of it that are plain files of this user, old enough that no writer
// still works on them.
void RemoveStaleTemporaries(const std::string& target) {
  const auto slash = target.find_last_of('/');
  const std::string file = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* dir = ::opendir(Folder(target).c_str());
  if (dir == nullptr) return;
  const std::time_t now = std::time(nullptr);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): a stream of its own, one thread
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, file)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime >= kStaleAfter) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> result;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestFile) {
    std::string data;
    char chunk[8192];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        result = std::move(data);
        break;
      }
      data.append(chunk, static_cast<std::size_t>(n));
      if (static_cast<off_t>(data.size()) > kLargestFile) break;
    }
  }
  ::close(fd);
  return result;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

WriteResult ReplaceFile(const std::string& path, const std::string& contents, mode_t newFileMode) {
  const auto found = WriteTarget(path);
  if (!found) return WriteResult::kFailed;
  const std::string& target = *found;
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  // A file or folder without any write permission is read-only, also for
  // root, as a read-only file is on Windows.
  if (exists) {
    if (!S_ISREG(st.st_mode)) return WriteResult::kFailed;
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
      return WriteResult::kNotPermitted;
    }
  }
  struct stat folder {};
  if (::stat(Folder(target).c_str(), &folder) != 0) return WriteResult::kFailed;
  if ((folder.st_mode & 0222) == 0) return WriteResult::kNotPermitted;
  RemoveStaleTemporaries(target);
  std::string temp = target + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    return errno == EACCES || errno == EPERM || errno == EROFS ? WriteResult::kNotPermitted
                                                               : WriteResult::kFailed;
  }
  temp = name.data();
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = newFileMode & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return WriteResult::kFailed;
  }
  // Make the rename itself durable.
  const int dir = ::open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return WriteResult::kWritten;
}

bool MakePrivateFolders(const std::string& folder) {
  if (folder.empty() || IsFolder(folder)) return !folder.empty();
  const std::string parent = Folder(folder);
  if (parent != folder && !MakePrivateFolders(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(folder));
}

std::optional<std::string> LongPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 || IsFolder(Folder(path))) return path;
  return std::nullopt;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string StemOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return name;
  return name.substr(0, dot);
}

}  // namespace platform::posix
