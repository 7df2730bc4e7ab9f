// The dots per inch Windows gives this program, which declares itself aware
// of each monitor's own (tobbelin.manifest): 96 at 100 %, 192 at 200 %.
#pragma once

#include <windows.h>

namespace platform::win32 {

// The primary monitor's, where a new window comes up.
unsigned SystemDpi();
// The monitor's the window lies on; before Windows 10 (1607), the system's.
unsigned WindowDpi(HWND window);

}  // namespace platform::win32
