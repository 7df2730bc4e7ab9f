// The pointer on Windows: where it is, and a move handed to Windows' own.
#include "platform/base/failure.h"
#include "platform/win32/dpi.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_system.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::win32 {

POINT Win32System::PointerPosition() {
  ::POINT p{};
  if (::GetCursorPos(&p) == 0) Fail(Failure::Kind::Unreachable, "cannot read the pointer");
  return {p.x, p.y};
}

void Win32System::ReleasePointer() {
  ::ReleaseCapture();
}

void Win32System::BeginMove(Hwnd window) {
  // As a press on a caption: Windows moves the window in a loop of its own
  // until the button goes up.
  ::SendMessageA(Window(window), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

}  // namespace platform::win32
