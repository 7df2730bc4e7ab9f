/*
 * Holds the program-wide paths and reads and writes single settings entries. InitEnvironment must
 * run before InitIniFile, because the settings path is built from AppPath and ExeName.
 */
#include "settings/commands.h"

#include "platform/base/failure.h"
#include "platform/base/path_separator.h"
#include "platform/calls/win_api.h"
#include "platform/forms/forms.h"
#include "platform/text/convert.h"
#include "settings/path_text.h"

namespace settings::Commands {

using platform::CarryOn;

std::string AppPath;
std::string ExeName;
std::string AppTitle;
std::string IniFile;

void InitEnvironment() {
  CarryOn([] { AppPath = platform::AppPath(); });
  // AddBackslash runs outside CarryOn, so it is applied whatever the lambda left in AppPath.
  AddBackslash(AppPath);
  CarryOn([] { ExeName = platform::AppExeName(); });
}

void InitIniFile() {
  AppTitle = "Ferrowind Tobbelin";
  // ".exe" stands for any extension, whatever the executable's own: the
  // settings file's name replaces its letters. GetLongName carries on itself.
  const std::string longName = GetLongName(AppPath + ExeName + ".exe");
  CarryOn([&] { IniFile = IniPathFor(longName); });
}

std::string& AddBackslash(std::string& path) {
  return AppendSeparator(path, platform::kPathSeparator);
}

std::string GetLongName(std::string path) {
  constexpr std::uint32_t kBufferSize = 260;
  std::string buffer(kBufferSize, '\0');
  const std::string copy = path;
  std::uint32_t n = 0;
  CarryOn([&] { n = platform::api::GetLongPathNameA(path.c_str(), buffer.data(), kBufferSize); });
  // The buffer starts as all NULs, so the name ends at the first NUL; n only tells success here.
  if (n != 0) return buffer.substr(0, buffer.find('\0'));
  // When the long name is not found, the path is only recased: c:\games\tobbelin.exe becomes
  // C:\Games\Tobbelin.exe.
  return ProperCase(copy, platform::kPathSeparator);
}

std::string ReadIni(const std::string& section, const std::string& key, const std::string& file,
                    const std::string& defaultValue) {
  constexpr std::uint32_t kBufferSize = 2048;
  std::string buffer(kBufferSize, ' ');
  std::int16_t n = 0;
  CarryOn([&] {
    n = platform::ToInt16(platform::api::GetPrivateProfileStringA(
        platform::UCase(section).c_str(), platform::UCase(key).c_str(), "", buffer.data(),
        kBufferSize, file.c_str()));
  });
  // A missing key and an empty value both read as length 0, so both give defaultValue.
  if (n <= 0) return defaultValue;
  return buffer.substr(0, static_cast<std::size_t>(n));
}

void WriteIni(const std::string& section, const std::string& key, const std::string& value,
              const std::string& file) {
  // Unlike ReadIni, the section and key are passed as given, not upper-cased.
  CarryOn([&] {
    platform::api::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                              file.c_str());
  });
}

}  // namespace settings::Commands
