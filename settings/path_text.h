// Text operations on paths, apart from any file system. The separator is a
// parameter: each system's paths are texts of the same shape.
#pragma once

#include <string>

namespace settings {

// Appends `separator` unless `path` ends in it; returns the new path. An
// empty path becomes the separator alone.
std::string& AppendSeparator(std::string& path, char separator);

// Each character after a space, '-', '(', '_' or the separator upper case,
// every other one lower case, the first upper case:
// c:\my-app\prog.exe -> C:\My-App\Prog.exe (separator '\').
std::string ProperCase(std::string path, char separator);

// The settings file beside an executable: its path with the last three
// characters (the extension's letters) replaced by "ini". Fails for a path of
// fewer than three characters.
std::string IniPathFor(const std::string& exePath);

}  // namespace settings
