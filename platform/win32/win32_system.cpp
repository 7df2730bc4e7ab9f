// The application and screen objects on Windows.
#include "platform/win32/win32_system.h"

#include "platform/base/failure.h"
#include "platform/win32/dpi.h"
#include "platform/win32/settings_files.h"
#include "platform/win32/wide.h"

namespace platform::win32 {

namespace {

// One running copy per login session (the Local\ namespace), whatever folder
// it was started from.
constexpr const char* kInstanceMutexName = "Local\\Tobbelin.RunningCopy";

}  // namespace

Win32System::Win32System() : instance_(::GetModuleHandleA(nullptr)) {}

Win32System::~Win32System() {
  quitting_ = true;
  DestroyAllWindows();
  for (const auto& entry : classes_) ::UnregisterClassA(entry.first.c_str(), instance_);
  if (instanceMutex_ != nullptr) ::CloseHandle(instanceMutex_);
}

// --- application object and screen ---

bool Win32System::PreviousInstance() {
  if (!previousInstanceKnown_) {
    // The handle stays open until the process ends: while it is open, later
    // starts find the name taken. A copy started with more rights (elevated)
    // makes a mutex we may not open: it runs all the same. Any other failure
    // says nothing about other copies: better two copies than none.
    instanceMutex_ = ::CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    const DWORD error = ::GetLastError();
    previousInstance_ =
        instanceMutex_ != nullptr ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
    previousInstanceKnown_ = true;
  }
  return previousInstance_;
}

std::string Win32System::ModulePath() const {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) Fail(Failure::Kind::Unreachable, "the executable's path is unknown");
    if (n < path.size()) {
      path.resize(n);
      return Utf8(path);
    }
    path.resize(path.size() * 2);  // cut short: try a larger buffer
  }
}

std::string Win32System::AppFolder() {
  std::string path = ModulePath();
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return path;
  // "C:\tobbelin.exe" lives in "C:\", "C:\Tools\tobbelin.exe" in "C:\Tools".
  const bool driveRoot = slash == 2 && path[1] == ':';
  path.resize(driveRoot ? slash + 1 : slash);
  return path;
}

std::string Win32System::AppExeName() {
  std::string name = ModulePath();
  const auto slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void Win32System::TellNotStored(const std::string& settingsFile) {
  WindowsSettingsFiles files;
  const auto own = files.PerUserPath(settingsFile);
  const std::string why = settingsFile.empty() ? "its settings file is unknown"
                          : own ? "neither " + settingsFile + " nor " + *own + " can be written"
                                : settingsFile + " cannot be written";
  notStored_ = "Tobbelin could not store its position: " + why + ".";
}

std::optional<std::string> Win32System::LongPath(const std::string& path) {
  const std::wstring wide = Utf16(path);
  std::wstring longPath(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetLongPathNameW(wide.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
    if (n == 0) return std::nullopt;
    if (n < longPath.size()) {
      longPath.resize(n);
      return Utf8(longPath);
    }
    longPath.resize(n);  // n: the size needed
  }
}

int Win32System::ScreenWidthPixels() {
  return ::GetSystemMetrics(SM_CXSCREEN);
}

std::vector<RECT> Win32System::Monitors() {
  // Windows counts from the primary monitor's top-left corner already, in
  // each monitor's own pixels (the program is aware of each one's dpi).
  std::vector<RECT> monitors;
  const auto each = [](HMONITOR /*monitor*/, HDC /*dc*/, LPRECT area, LPARAM list) -> BOOL {
    reinterpret_cast<std::vector<RECT>*>(list)->push_back(  // NOLINT(performance-no-int-to-ptr)
        {area->left, area->top, area->right, area->bottom});
    return TRUE;
  };
  if (::EnumDisplayMonitors(nullptr, nullptr, each, reinterpret_cast<LPARAM>(&monitors)) == 0) {
    Fail(Failure::Kind::Unreachable, "cannot list the monitors");
  }
  return monitors;
}

DeviceScale Win32System::Scale(Hwnd window) {
  const auto known =
      dpis_.find(reinterpret_cast<HWND>(window));  // NOLINT(performance-no-int-to-ptr)
  return DeviceScale::FromDpi(known != dpis_.end() ? known->second : SystemDpi());
}

}  // namespace platform::win32

namespace platform {

std::unique_ptr<WindowSystem> CreateNativeSystem() {
  return std::make_unique<win32::Win32System>();
}

}  // namespace platform
