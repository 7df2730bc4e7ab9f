// The message loop on Windows: the windows' events and timers, delivered
// one at a time; the end of the program.
#include "platform/base/failure.h"
#include "platform/win32/dpi.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_system.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::win32 {

namespace {

// Shift, Ctrl and Alt as the form runtime counts them: 1, 2 and 4.
int ShiftState(WPARAM wParam) {
  int shift = 0;
  if ((wParam & MK_SHIFT) != 0) shift |= 1;
  if ((wParam & MK_CONTROL) != 0) shift |= 2;
  if (::GetKeyState(VK_MENU) < 0) shift |= 4;
  return shift;
}

// Client coordinates packed in a mouse message, signed.
int LowSigned(LPARAM lParam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lParam & 0xFFFF));
}

int HighSigned(LPARAM lParam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((lParam >> 16) & 0xFFFF));
}

// The form runtime's button numbers: 1 left, 2 right, 4 middle.
int ButtonOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
      return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      return 2;
    default:
      return 4;
  }
}

// The message Windows sends a window that went to a monitor of another dpi
// (Windows 8.1 and later).
constexpr UINT kDpiChanged = 0x02E0;

// Timer ids on Windows start at 1: 0 is not a usable id for every caller.
UINT_PTR TimerIdFor(int timerId) {
  return static_cast<UINT_PTR>(timerId) + 1;
}

}  // namespace

void Win32System::StartTimer(Hwnd window, int timerId, int intervalMs) {
  if (timerId < 0 || intervalMs <= 0) Fail(Failure::Kind::InvalidValue, "invalid timer");
  if (::SetTimer(Window(window), TimerIdFor(timerId), static_cast<UINT>(intervalMs), nullptr) ==
      0) {
    Fail(Failure::Kind::Unreachable, "cannot start the timer");
  }
}

int Win32System::RunMessageLoop() {
  MSG msg{};
  // 0 is WM_QUIT, -1 a broken loop: either way the program is over.
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return 0;
}

void Win32System::Quit(int exitCode) {
  quitting_ = true;
  DestroyAllWindows();
  if (!notStored_.empty()) {
    ::MessageBoxW(nullptr, Utf16(notStored_).c_str(), L"Tobbelin",
                  MB_OK | MB_ICONWARNING | MB_TOPMOST);
  }
  // The process ends here rather than through WM_QUIT: a loop of the
  // system's own may be running (a move started by a press: the double-click
  // came inside it), and such a loop can swallow WM_QUIT, which would leave a
  // process without a window holding the one-copy mutex.
  if (instanceMutex_ != nullptr) ::CloseHandle(instanceMutex_);
  instanceMutex_ = nullptr;
  ::ExitProcess(static_cast<UINT>(exitCode));
}

template <class Event>
void Win32System::Deliver(Event&& event) {
  if (quitting_ || sink_ == nullptr) return;
  try {
    event(*sink_);
  } catch (...) {  // NOLINT(bugprone-empty-catch): nothing may unwind through the system's frames
  }
}

LRESULT CALLBACK Win32System::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32System*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcA(hwnd, message, wParam, lParam);
  return self->Handle(hwnd, message, wParam, lParam);
}

LRESULT Win32System::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const Hwnd window = reinterpret_cast<Hwnd>(hwnd);
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;  // a click never takes the focus from another program
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      const HDC dc = ::BeginPaint(hwnd, &paint);
      const auto it = windows_.find(hwnd);
      if (dc != nullptr && it != windows_.end() && it->second) it->second->Paint(dc, paint.rcPaint);
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:  // with CS_DBLCLKS a quick second press comes as this
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
      const int button = ButtonOf(message);
      const int shift = ShiftState(wParam);
      const int x = LowSigned(lParam);
      const int y = HighSigned(lParam);
      Deliver([&](EventSink& sink) { sink.OnMouseDown(window, button, shift, x, y); });
      return 0;
    }
    case WM_LBUTTONDBLCLK:
    // The first press handed the window to the system's move as if on a title
    // bar, so the second may come as a non-client double-click. It is ours:
    // given to DefWindowProc it would count as a double-click on a caption.
    case WM_NCLBUTTONDBLCLK:
      Deliver([&](EventSink& sink) { sink.OnDblClick(window); });
      return 0;
    case WM_NCLBUTTONDOWN:
      // The program hands a press over as if it were on a title bar. Straight
      // into the system's move: the default handling would first activate
      // the window, taking the focus from another program.
      if (wParam == HTCAPTION) {
        return ::DefWindowProcA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      }
      return ::DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_TIMER: {
      const int timerId = static_cast<int>(wParam) - 1;
      Deliver([&](EventSink& sink) { sink.OnTimer(window, timerId); });
      return 0;
    }
    case kDpiChanged: {
      // Gone to a monitor of another dpi: where Windows suggests, then
      // rebuilt for it by the form runtime (picture, size and shape).
      dpis_[hwnd] = LOWORD(wParam);
      const auto* suggested = reinterpret_cast<const ::RECT*>(lParam);
      if (suggested != nullptr) {
        ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      }
      Deliver([&](EventSink& sink) { sink.OnScaleChanged(window); });
      return 0;
    }
    case WM_DISPLAYCHANGE:
      // Monitors added, taken away or of another size (sent to every
      // top-level window): the form runtime brings back a window that no
      // monitor shows enough of.
      Deliver([](EventSink& sink) { sink.OnMonitorsChanged(); });
      return 0;
    case WM_DESTROY:
      windows_.erase(hwnd);
      dpis_.erase(hwnd);
      // Closed from outside (the system shutting down, a task manager): the
      // form runtime decides what follows; it ends the program with its last
      // window. Not told while the program itself ends.
      Deliver([&](EventSink& sink) { sink.OnWindowGone(window); });
      return 0;
    default:
      return ::DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::win32
