// A headless runtime with the program's settings folder in a fresh temporary
// folder, the user's configuration folder (XDG_CONFIG_HOME) in another, and
// the program-wide values reset; the runtime's drawing calls are recorded too.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/forms/forms.h"
#include "platform/headless/headless_system.h"
#include "settings/commands.h"
#include "tests/support/folders.h"

namespace tobbelin::test::headless {

class HeadlessTest : public ::testing::Test {
 public:
  ~HeadlessTest() override {
    std::error_code ignored;
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(folder_, ignored);
    std::filesystem::remove_all(config_, ignored);
  }

 protected:
  HeadlessTest() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    folder_ =
        std::filesystem::temp_directory_path() / ("tobbelin-test-" + std::to_string(::getpid()) +
                                                  "-" + std::to_string(counter_++) + "-" + name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    config_ = folder_.string() + "-config";
    std::filesystem::remove_all(config_);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    system_.SetAppFolder(folder_.string());
    system_.SetAppExeName("tobbelin");
    namespace C = settings::Commands;
    C::AppPath.clear();
    C::ExeName.clear();
    C::AppTitle.clear();
    C::IniFile.clear();
    runtime_.ObserveDrawing(&system_);
  }

  std::filesystem::path IniPath() const { return folder_ / "tobbelin.ini"; }
  // The user's own copy of the settings file, for a folder the user cannot write.
  std::filesystem::path UserCopyPath() const { return config_ / "tobbelin" / "tobbelin.ini"; }

  void WriteIniText(const std::string& text) const {
    std::ofstream(IniPath(), std::ios::binary) << text;
  }
  std::string ReadIniText() const { return FileText(IniPath()); }

  std::filesystem::path folder_;
  std::filesystem::path config_;
  platform::headless::HeadlessSystem system_;
  platform::Runtime runtime_{system_};

 private:
  static inline int counter_ = 0;
};

}  // namespace tobbelin::test::headless
