/*
 * Forwards the application and screen queries to the current runtime's window system. The screen
 * width is converted from pixels to twips at Scale(0); End goes through EndProgram.
 */
#include "platform/forms/application.h"

#include "platform/forms/runtime.h"

namespace platform {

bool AppPrevInstance() {
  return Runtime::Current().System().PreviousInstance();
}
std::string AppPath() {
  return Runtime::Current().System().AppFolder();
}
std::string AppExeName() {
  return Runtime::Current().System().AppExeName();
}

float ScreenWidth() {
  WindowSystem& system = Runtime::Current().System();
  return static_cast<float>(system.Scale(0).DeviceToTwips(system.ScreenWidthPixels()));
}

void End() {
  Runtime::Current().EndProgram();
}

}  // namespace platform
