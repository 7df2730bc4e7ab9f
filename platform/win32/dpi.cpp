#include "platform/win32/dpi.h"

namespace platform::win32 {

namespace {

// Looked up at run time: the functions came with Windows 10 (1607), and the
// program still starts on older systems, which have one dpi for all monitors.
template <class Function>
Function User32(const char* name) {
  const HMODULE user32 = ::GetModuleHandleA("user32.dll");
  const FARPROC found = user32 != nullptr ? ::GetProcAddress(user32, name) : nullptr;
  // Through a plain function pointer: FARPROC names no particular signature.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

unsigned ScreenDpi() {
  const HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return 96;
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

}  // namespace

unsigned SystemDpi() {
  static const auto forSystem = User32<UINT(WINAPI*)()>("GetDpiForSystem");
  const unsigned dpi = forSystem != nullptr ? forSystem() : 0;
  return dpi > 0 ? dpi : ScreenDpi();
}

unsigned WindowDpi(HWND window) {
  static const auto forWindow = User32<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  const unsigned dpi = forWindow != nullptr ? forWindow(window) : 0;
  return dpi > 0 ? dpi : SystemDpi();
}

}  // namespace platform::win32
