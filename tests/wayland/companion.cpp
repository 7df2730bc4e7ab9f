/*
 * Gives each companion a private folder: a copy of the executable and a settings file under app,
 * an owner-only runtime folder, and an environment drawn from the display's. Start launches the
 * copy on each call and keeps every Child in a list. Settings and Output read back the settings
 * file and the captured output. The destructor clears the runs before it removes the folder.
 */
#include "tests/wayland/companion.h"

#include <fstream>
#include <sstream>

#include "tests/fixture/folders.h"

namespace tobbelin_wayland {

namespace {

// Gives nullopt when the file cannot be opened, so Settings tells a missing file apart from an
// empty one.
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

Companion::Companion(const std::vector<std::string>& environment, bool withBus, int x, int y)
    : folder_(test_fixture::FreshFolder("companion")) {
  std::filesystem::create_directories(folder_ / "app");
  std::filesystem::create_directories(folder_ / "runtime");
  std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
  std::filesystem::copy_file(TOBBELIN_EXE, folder_ / "app" / "tobbelin");
  std::ofstream(folder_ / "app" / "tobbelin.ini", std::ios::binary)
      << "[Ferrowind Tobbelin]\r\nTop=" << y * 15 << "\r\nLeft=" << x * 15 << "\r\n";
  // A fresh environment: only these entries, plus the ones passed through below, reach the
  // program.
  environment_ = {"PATH=/usr/bin:/bin", "HOME=" + folder_.string(),
                  "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string()};
  for (const std::string& entry : environment) {
    if (entry.starts_with("DISPLAY=") || entry.starts_with("XAUTHORITY=") ||
        (withBus && entry.starts_with("DBUS_SESSION_BUS_ADDRESS="))) {
      environment_.push_back(entry);
    }
  }
}

Companion::~Companion() {
  // The runs are dropped before their folder is removed.
  runs_.clear();
  std::error_code ignored;
  // Errors are ignored so the destructor cannot throw.
  std::filesystem::remove_all(folder_, ignored);
}

test_fixture::Child& Companion::Start() {
  // The list keeps references returned by earlier Starts valid as more runs are added.
  runs_.emplace_back(test_fixture::ChildOptions{{(folder_ / "app" / "tobbelin").string()},
                                                environment_,
                                                folder_.string(),
                                                (folder_ / "output.txt").string()});
  return runs_.back();
}

std::optional<std::string> Companion::Settings() const {
  return ReadFile(folder_ / "app" / "tobbelin.ini");
}

std::string Companion::Output() const {
  return ReadFile(folder_ / "output.txt").value_or("");
}

}  // namespace tobbelin_wayland
