// A Windows program the Wine tests run beside tobbelin.exe, to ask Windows
// what only Windows knows about its window, to send it a message no real
// input produces under Wine, or to stand in for another copy.
//   probe facts <class>     prints the window's styles and state, one line
//   probe ncdblclk <class>  sends it a double-click on a caption
//   probe close <class>     closes it, as a task manager does
//   probe dpichange <class> <dpi>  tells it, as Windows does when it goes to
//                           a monitor of another dpi, with no suggested place
//   probe lockout <name> <ms>  holds a mutex of that name that nobody may
//                           open, as a copy with more rights does, for <ms>
//   probe dialog <title>    prints the texts of a message box of that title
//                           (UTF-8, one a line) and presses its OK button
//   probe hold <file> <ms>  keeps the file open for <ms>, letting others read
//                           it but not replace it, as a virus scanner may
//   probe monitors          prints the monitors as Windows has them, one a
//                           line: "x,y WxH"
//   probe detach <n>        takes monitor n (\\.\DISPLAYn) away through
//                           Windows' display settings, as Settings > Display
//                           does; Windows then tells every window
//                           (WM_DISPLAYCHANGE)
// Exit code 0 when done, 2 when no window of that class (no such message
// box) exists, 3 when the mutex cannot be made, 4 when the display settings
// refuse the change.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Facts(HWND window) {
  const auto style = static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_EXSTYLE));
  const auto classStyle = static_cast<DWORD>(::GetClassLongPtrA(window, GCL_STYLE));
  const int written = std::printf(
      "topmost=%d toolwindow=%d popup=%d caption=%d frame=%d dblclks=%d foreground=%d\n",
      (exStyle & WS_EX_TOPMOST) != 0, (exStyle & WS_EX_TOOLWINDOW) != 0, (style & WS_POPUP) != 0,
      (style & WS_CAPTION) != 0, (style & WS_THICKFRAME) != 0, (classStyle & CS_DBLCLKS) != 0,
      ::GetForegroundWindow() == window);
  return written > 0 ? 0 : 1;
}

int CaptionDoubleClick(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  const auto x = static_cast<WORD>(rect.left + 138);
  const auto y = static_cast<WORD>(rect.top + 125);
  const auto at = static_cast<LPARAM>(static_cast<DWORD>(x) | (static_cast<DWORD>(y) << 16));
  DWORD_PTR result = 0;
  ::SendMessageTimeoutA(window, WM_NCLBUTTONDBLCLK, HTCAPTION, at, SMTO_NORMAL, 5000, &result);
  return 0;
}

int DpiChange(HWND window, unsigned dpi) {
  constexpr UINT kDpiChanged = 0x02E0;
  DWORD_PTR result = 0;
  ::SendMessageTimeoutA(window, kDpiChanged, MAKEWPARAM(dpi, dpi), 0, SMTO_NORMAL, 5000, &result);
  return 0;
}

int Close(HWND window) {
  DWORD_PTR result = 0;
  ::SendMessageTimeoutA(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &result);
  return 0;
}

int LockOut(const char* name, DWORD ms) {
  // An empty access list: nobody, not even this user, may open it.
  SECURITY_DESCRIPTOR sd{};
  ACL acl{};
  if (::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) == 0 ||
      ::InitializeAcl(&acl, sizeof acl, ACL_REVISION) == 0 ||
      ::SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE) == 0) {
    return 3;
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
  const HANDLE mutex = ::CreateMutexA(&sa, FALSE, name);
  if (mutex == nullptr || ::GetLastError() == ERROR_ALREADY_EXISTS) return 3;
  std::printf("held\n");
  static_cast<void>(std::fflush(stdout));
  ::Sleep(ms);
  ::CloseHandle(mutex);
  return 0;
}

BOOL CALLBACK PrintText(HWND child, LPARAM /*unused*/) {
  wchar_t text[1024] = {};
  const int n = ::GetWindowTextW(child, text, 1024);
  if (n > 0) {
    char utf8[4096] = {};
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, text, n, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%.*s\n", bytes, utf8);
  }
  return TRUE;
}

int Dialog(const char* title) {
  // A message box's window class.
  const HWND box = ::FindWindowA("#32770", title);
  if (box == nullptr) return 2;
  ::EnumChildWindows(box, &PrintText, 0);
  static_cast<void>(std::fflush(stdout));
  ::PostMessageA(box, WM_COMMAND, IDOK, 0);
  return 0;
}

int Hold(const char* file, DWORD ms) {
  const HANDLE held = ::CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 3;
  std::printf("held\n");
  static_cast<void>(std::fflush(stdout));
  ::Sleep(ms);
  ::CloseHandle(held);
  return 0;
}

BOOL CALLBACK PrintMonitor(HMONITOR /*monitor*/, HDC /*dc*/, LPRECT area, LPARAM /*unused*/) {
  std::printf("%ld,%ld %ldx%ld\n", area->left, area->top, area->right - area->left,
              area->bottom - area->top);
  return TRUE;
}

int Monitors() {
  if (::EnumDisplayMonitors(nullptr, nullptr, &PrintMonitor, 0) == 0) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Detach(const char* number) {
  const std::string name = std::string("\\\\.\\DISPLAY") + number;
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  // No size: the monitor leaves the desktop.
  mode.dmFields = DM_POSITION | DM_PELSWIDTH | DM_PELSHEIGHT;
  if (::ChangeDisplaySettingsExA(name.c_str(), &mode, nullptr, CDS_UPDATEREGISTRY | CDS_NORESET,
                                 nullptr) != DISP_CHANGE_SUCCESSFUL ||
      ::ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr) != DISP_CHANGE_SUCCESSFUL) {
    return 4;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "lockout") == 0) {
    return LockOut(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
  }
  if (argc == 3 && std::strcmp(argv[1], "dialog") == 0) return Dialog(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "monitors") == 0) return Monitors();
  if (argc == 3 && std::strcmp(argv[1], "detach") == 0) return Detach(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "hold") == 0) {
    return Hold(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
  }
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[1], "dpichange") == 0)) {
    static_cast<void>(
        std::fputs("usage: probe facts|ncdblclk|close <window class>\n"
                   "       probe dpichange <window class> <dpi>\n"
                   "       probe lockout <mutex name> <milliseconds>\n"
                   "       probe dialog <title>\n"
                   "       probe hold <file> <milliseconds>\n"
                   "       probe monitors\n"
                   "       probe detach <monitor number>\n",
                   stderr));
    return 1;
  }
  const HWND window = ::FindWindowA(argv[2], nullptr);
  if (window == nullptr) {
    static_cast<void>(std::fputs("no such window\n", stderr));
    return 2;
  }
  if (std::strcmp(argv[1], "facts") == 0) return Facts(window);
  if (std::strcmp(argv[1], "ncdblclk") == 0) return CaptionDoubleClick(window);
  if (std::strcmp(argv[1], "close") == 0) return Close(window);
  if (std::strcmp(argv[1], "dpichange") == 0) {
    return DpiChange(window, static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  }
  return 1;
}
