#include "tests/x11/companion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/x11/instance_lock.h"
#include "tests/fixture/ci.h"
#include "tests/fixture/folders.h"
#include "tests/fixture/wait.h"
#include "tests/x11/desktop.h"

namespace tobbelin_x11 {

namespace {

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

Companion::Companion(const Desktop* desktop)
    : desktop_(desktop), folder_(test_fixture::FreshFolder("run")) {
  std::filesystem::create_directories(folder_ / "app");
  std::filesystem::create_directories(folder_ / "runtime");
  std::filesystem::create_directories(folder_ / "home");
  std::filesystem::copy_file(TOBBELIN_EXE, folder_ / "app" / "tobbelin");
}

Companion::~Companion() {
  runs_.clear();  // stops whatever still runs
  // Under a wrapper tool (valgrind -q) what it found is in the output: seen
  // here for every copy, also one that was stopped rather than ended by
  // itself, whose exit code nobody looks at.
  if (std::getenv("TOBBELIN_TEST_WRAPPER") != nullptr) {  // NOLINT(concurrency-mt-unsafe)
    const std::string output = Output();
    if (std::regex_search(output, std::regex("(^|\n)==[0-9]+== "))) {
      ADD_FAILURE() << "the wrapper tool reported: " << output;
    }
  }
  ::chmod(AppFolder().c_str(), 0755);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void Companion::WriteSettings(const std::string& text) const {
  std::ofstream(SettingsPath(), std::ios::binary) << text;
}

std::optional<std::string> Companion::Settings() const {
  return ReadFile(SettingsPath());
}

std::string Companion::Output() const {
  return ReadFile(folder_ / "output.txt").value_or("");
}

bool Companion::RunAsOrdinaryUser() {
  if (!test_fixture::MayActAsAnotherUser()) return false;
  constexpr uid_t kNobody = 65534;
  for (const char* own : {"home", "runtime"}) {
    if (::chown((folder_ / own).c_str(), kNobody, kNobody) != 0) {
      ADD_FAILURE() << "cannot give " << own << " to nobody";
      return false;
    }
  }
  asUser_ = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  return true;
}

Child& Companion::Start(const std::vector<std::string>& wrapper) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin",
                                          "HOME=" + (folder_ / "home").string()};
  if (!sharedLockFolder_)
    environment.push_back("XDG_RUNTIME_DIR=" + (folder_ / "runtime").string());
  if (desktop_ != nullptr) environment.push_back("DISPLAY=" + desktop_->DisplayName());
  // TOBBELIN_TEST_WRAPPER runs every copy under a tool, e.g. valgrind and its
  // options separated by blanks.
  // The user first: a tool then runs as that user too.
  std::vector<std::string> argv = asUser_;
  if (const char* tool = std::getenv("TOBBELIN_TEST_WRAPPER")) {  // NOLINT(concurrency-mt-unsafe)
    std::istringstream words(tool);
    for (std::string word; words >> word;) argv.push_back(word);
  }
  argv.insert(argv.end(), wrapper.begin(), wrapper.end());
  argv.push_back((folder_ / "app" / "tobbelin").string());
  runs_.emplace_back(
      ChildOptions{argv, environment, folder_.string(), (folder_ / "output.txt").string()});
  return runs_.back();
}

void Companion::StopAll() {
  for (Child& run : runs_) run.Stop();
}

std::string Companion::SharedLockFile() const {
  return platform::x11::LockFilePath(std::filesystem::canonical(folder_ / "app" / "tobbelin"),
                                     nullptr);
}

WindowId Companion::WaitForWindow() {
  WindowId found = 0;
  std::size_t seen = 0;
  const bool shown = WaitUntil(
      [&] {
        const auto windows = desktop_->WindowsOfClass("tobbelin");
        seen = windows.size();
        if (windows.size() != 1 || !desktop_->Viewable(windows[0])) return false;
        found = windows[0];
        return true;
      },
      kEndsWithin);
  if (!shown) {
    // What the last copy did tells a lost start from a slow or hidden one.
    std::string last = "none started";
    if (!runs_.empty()) {
      const auto code = runs_.back().ExitCode();
      last = code ? "ended with code " + std::to_string(*code) : "still running";
    }
    ADD_FAILURE() << "no window of class tobbelin came (" << seen
                  << " of that class at the end; the last copy " << last
                  << "); output: " << Output();
    return 0;
  }
  return found;
}

}  // namespace tobbelin_x11
