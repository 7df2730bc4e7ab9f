#include "tests/wine/wine_session.h"

#include <cstdlib>
#include <stdexcept>

#include "tests/support/folders.h"

namespace tobbelin::test::wine {

namespace {

using std::chrono::milliseconds;

std::filesystem::path MakeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tobbelin-wine-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  return pattern;
}

}  // namespace

WineSession::WineSession(std::filesystem::path exe, const std::string& display)
    : exe_(std::move(exe)), display_(display), root_(MakeTemporaryFolder()) {
  const auto log = root_ / "wineboot.log";
  const auto booted = RunToEnd(Options({"wineboot", "-i"}, log), milliseconds(120000));
  if (booted != 0) {
    const std::string said = FileText(log);
    End();  // no destructor runs for what never was
    throw std::runtime_error("wineboot " +
                             (booted ? "failed with code " + std::to_string(*booted)
                                     : std::string("did not end in 120 s")) +
                             ", saying: " + said);
  }
  // Later starts take a fraction of a second while the server stays up.
  RunToEnd(Options({"wineserver", "-p", "600"}), milliseconds(10000));
}

WineSession::~WineSession() {
  End();
}

void WineSession::End() {
  RunToEnd(Options({"wineserver", "-k"}), milliseconds(20000));
  RunToEnd(Options({"wineserver", "-w"}), milliseconds(20000));
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

ChildOptions WineSession::Options(std::vector<std::string> argv,
                                  const std::filesystem::path& output) const {
  const std::map<std::string, std::string> wine{
      {"WINEPREFIX", (root_ / "prefix").string()},
      {"WINEDEBUG", "-all"},
      // No offer to install .NET or a web engine on the test's display, and
      // no Linux menu entries in the home folder for the shortcuts that the
      // installer makes.
      {"WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe="},
      {"DISPLAY", display_},
      // File names are UTF-8 on the Linux side: Wine maps them to Windows'
      // names with the locale's character set.
      {"LANG", "C.UTF-8"},
      // A Windows user whose name the ANSI code page cannot spell: the
      // profile, and with it the installer's folder and %APPDATA%, is
      // C:\users\łukasz.
      {"USER", "łukasz"},
  };
  return {std::move(argv), EnvironmentWith(wine), "", output.string()};
}

std::filesystem::path WineSession::NewFolder(const std::string& name) {
  const auto folder = root_ / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(exe_, folder / exe_.filename(),
                             std::filesystem::copy_options::overwrite_existing);
  return folder;
}

std::unique_ptr<Child> WineSession::Launch(const std::filesystem::path& folder,
                                           std::filesystem::path log) {
  if (log.empty()) log = folder / "wine.log";
  return std::make_unique<Child>(Options({"wine", (folder / exe_.filename()).string()}, log));
}

std::filesystem::path WineSession::UserFolder() const {
  for (const auto& entry :
       std::filesystem::directory_iterator(root_ / "prefix" / "drive_c" / "users")) {
    if (entry.is_directory() && entry.path().filename() != "Public") return entry.path();
  }
  throw std::runtime_error("no user folder in the Wine prefix");
}

std::optional<int> WineSession::RunTool(const std::vector<std::string>& argv,
                                        const std::filesystem::path& output) {
  std::vector<std::string> command{"wine"};
  command.insert(command.end(), argv.begin(), argv.end());
  return RunToEnd(Options(command, output), milliseconds(30000));
}

std::unique_ptr<Child> WineSession::StartTool(const std::vector<std::string>& argv,
                                              const std::filesystem::path& output) {
  std::vector<std::string> command{"wine"};
  command.insert(command.end(), argv.begin(), argv.end());
  return std::make_unique<Child>(Options(command, output));
}

}  // namespace tobbelin::test::wine
