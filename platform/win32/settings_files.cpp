#include "platform/win32/settings_files.h"

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/win32/wide.h"

namespace platform::win32 {

namespace {

// Settings files are small; a larger file is not one of ours.
constexpr LONGLONG kLargestFile = LONGLONG{16} * 1024 * 1024;
// A temporary copy untouched this long belongs to no running writer (one
// takes milliseconds): ten minutes, in the 100-ns units of FILETIME.
constexpr std::uint64_t kStaleAfter = std::uint64_t{10} * 60 * 10'000'000;
constexpr std::size_t kRandomChars = 6;
constexpr int kMoveAttempts = 20;
constexpr DWORD kMoveRetryMs = 50;

// Closes a handle when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  // Closes it now; false when closing failed (the data may not be written).
  bool Close() {
    const bool ok = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
};

std::wstring FolderOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Refused(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
         error == ERROR_SHARING_VIOLATION;
}

std::uint64_t Ticks(FILETIME time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// Removes what writers killed mid-write left beside `target`: its temporary
// copies ("<target>.XXXXXX"), old enough that no writer still works on them.
void RemoveStaleTemporaries(const std::wstring& target) {
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = target + L"." + std::wstring(kRandomChars, L'?');
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::wstring folder = FolderOf(target);
  const std::size_t nameLength = target.size() - (folder.empty() ? 0 : folder.size() + 1);
  do {
    const std::wstring name = found.cFileName;
    // '?' also matches nothing at the end of a name: only whole ones count.
    const bool ours = name.size() == nameLength + 1 + kRandomChars;
    const bool plainFile = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (ours && plainFile && Ticks(now) - Ticks(found.ftLastWriteTime) >= kStaleAfter) {
      ::DeleteFileW((folder.empty() ? name : folder + L"\\" + name).c_str());
    }
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
}

// A new, empty file "<target>.XXXXXX" for the new text; its name in `temp`.
HANDLE CreateTemporary(const std::wstring& target, std::wstring& temp) {
  static constexpr wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t seed = ::GetTickCount64() ^ (std::uint64_t{::GetCurrentProcessId()} << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target + L".";
    for (std::size_t i = 0; i < kRandomChars; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      temp += kChars[(seed >> 33) % (sizeof kChars / sizeof kChars[0] - 1)];
    }
    const HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1U << 20));
    DWORD written = 0;
    if (::WriteFile(file, data.data() + done, chunk, &written, nullptr) == 0 || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

std::optional<std::string> WindowsSettingsFiles::Read(const std::string& path) {
  const Handle file(::CreateFileW(Utf16(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK ||
      ::GetFileSizeEx(file.get(), &size) == 0 || size.QuadPart > kLargestFile) {
    return std::nullopt;
  }
  std::string data(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD n = 0;
    if (::ReadFile(file.get(), data.data() + done, static_cast<DWORD>(data.size() - done), &n,
                   nullptr) == 0) {
      return std::nullopt;
    }
    if (n == 0) break;  // shorter than it was a moment ago
    done += n;
  }
  data.resize(done);
  return data;
}

bool WindowsSettingsFiles::Exists(const std::string& path) {
  return ::GetFileAttributesW(Utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WindowsSettingsFiles::IsRegularFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Utf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

WriteResult WindowsSettingsFiles::Replace(const std::string& path, const std::string& contents,
                                          bool /*userOnly: %APPDATA% is the user's alone*/) {
  const std::wstring target = Utf16(path);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return WriteResult::kFailed;
    // A read-only file stays as it is, as Windows' own profile calls leave it.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return WriteResult::kNotPermitted;
  }
  RemoveStaleTemporaries(target);
  std::wstring temp;
  Handle file(CreateTemporary(target, temp));
  if (!file.valid()) {
    return Refused(::GetLastError()) ? WriteResult::kNotPermitted : WriteResult::kFailed;
  }
  bool ok = WriteAll(file.get(), contents) && ::FlushFileBuffers(file.get()) != 0;
  ok = file.Close() && ok;
  DWORD error = ERROR_SUCCESS;
  // Another program that has the old file open for a moment (a virus
  // scanner, a search indexer) keeps it from being replaced: tried again
  // for up to a second before the folder counts as not writable.
  for (int attempt = 0; ok && attempt < kMoveAttempts; ++attempt) {
    if (::MoveFileExW(temp.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
      error = ERROR_SUCCESS;
      break;
    }
    error = ::GetLastError();
    if (!Refused(error)) break;
    ::Sleep(kMoveRetryMs);
  }
  ok = ok && error == ERROR_SUCCESS;
  if (!ok) {
    ::DeleteFileW(temp.c_str());
    return Refused(error) ? WriteResult::kNotPermitted : WriteResult::kFailed;
  }
  return WriteResult::kWritten;
}

bool WindowsSettingsFiles::MakePrivateFolders(const std::string& folder) {
  const std::wstring wide = Utf16(folder);
  if (wide.empty()) return false;
  if (IsFolder(wide)) return true;
  const std::wstring parent = FolderOf(wide);
  // "C:" and "\\server\share" are not made; they are there or not.
  if (parent.size() > 2 && parent != wide && !MakePrivateFolders(Utf8(parent))) return false;
  return ::CreateDirectoryW(wide.c_str(), nullptr) != 0 || IsFolder(wide);
}

std::optional<std::string> WindowsSettingsFiles::PerUserPath(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  wchar_t appData[MAX_PATH] = {};
  if (::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) != S_OK ||
      appData[0] == L'\0') {
    return std::nullopt;
  }
  return Utf8(appData) + "\\Tobbelin\\" + name;
}

}  // namespace platform::win32
