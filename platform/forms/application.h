// The application and screen objects, and ending the program, on the
// current runtime.
#pragma once

#include <string>

namespace platform {

// The application object.
bool AppPrevInstance();
std::string AppPath();     // the executable's folder
std::string AppExeName();  // the executable's name without extension

// The screen object: width of the primary monitor, twips.
float ScreenWidth();

// Ends the program at once.
[[noreturn]] void End();

}  // namespace platform
