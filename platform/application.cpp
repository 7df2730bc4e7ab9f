/*
 * Forwards the program's application-level queries, and its request to end, to the current Runtime
 * and its window system.
 */
#include "platform/application.h"

#include "platform/runtime.h"

namespace platform {

bool AppPrevInstance() {
  return Runtime::Current().system().PreviousInstance();
}
std::string AppPath() {
  return Runtime::Current().system().AppFolder();
}
std::string AppExeName() {
  return Runtime::Current().system().AppExeName();
}

float ScreenWidth() {
  WindowSystem& system = Runtime::Current().system();
  // Multiplies the screen's width in device pixels by the twips-per-device-pixel factor of
  // Scale(0).
  return static_cast<float>(system.ScreenWidthPixels() * system.Scale(0).TwipsPerDevicePixel());
}

void End() {
  Runtime::Current().EndProgram();
}

}  // namespace platform
