// The watcher window's input: a left press moves it, a double-click stores
// its position and ends the program.
#include <filesystem>
#include <ostream>

#include "app/app_modul.h"
#include "settings/commands.h"
#include "tests/headless/fixture.h"
#include "watcher/f_wendrel.h"

namespace tobbelin::test::headless {
namespace {

using platform::headless::Fault;

// Every test starts with the program already running through AppModul::Main, so the window sits
// where a first start puts it: the double-click test stores x 822 and y 0 in pixels.
class WatcherTest : public HeadlessTest {
 protected:
  void SetUp() override {
    runtime_.Start(app::AppModul::Main);
    window_ = runtime_.Instance<watcher::fWendrel>().hWnd();
    // Clearing after startup leaves only the calls caused by each test's own input, so the empty
    // lists and exact counts below measure input handling alone.
    system_.ClearCalls();
  }
  const platform::headless::WindowState& State() const { return system_.Window(window_); }
  // A point on the dog: the left eye.
  void PointAtHead() { system_.MovePointer(State().position.x + 94, State().position.y + 68); }
  // The handle is captured once in SetUp, and State() looks the window up by it on each call, so a
  // position read after a move is current.
  platform::Hwnd window_ = 0;
};

TEST_F(WatcherTest, DoubleClickStoresTopThenLeftAndEnds) {
  PointAtHead();
  system_.DoubleClick();
  EXPECT_TRUE(runtime_.Ended());
  EXPECT_TRUE(system_.Ended());
  // 822 x 15 = 12330 twips: whole pixels make whole twips.
  EXPECT_EQ(ReadIniText(), "[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n");
  // Top is written before Left, and each write names its key as a quoted argument.
  const auto writes = system_.CallsNamed("WritePrivateProfileStringA");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].args[1], "\"Top\"");
  EXPECT_EQ(writes[1].args[1], "\"Left\"");
  // seq orders calls across different names: the Left write, the last one, comes before Quit.
  EXPECT_LT(writes[1].seq, system_.CallsNamed("Quit").at(0).seq);
  EXPECT_TRUE(system_.CallsNamed("TellNotStored").empty());
  EXPECT_EQ(runtime_.ExitCode(), 0);

  // Once ended, nothing more is handled.
  system_.ClearCalls();
  // After the end, neither a timer tick nor a left press produces any call.
  system_.Tick();
  system_.PressButton(1);
  EXPECT_TRUE(system_.Calls().empty());
}

// How writing the position can fail: the call reports failure, or cannot
// be made at all.
enum class WriteFailure { kFolderInPlaceOfTheFile, kWritingUnreachable };

// Gives each parameter a readable name, which the instantiation below uses as the test name.
void PrintTo(WriteFailure failure, std::ostream* out) {
  *out << (failure == WriteFailure::kFolderInPlaceOfTheFile ? "folder_in_place_of_the_file"
                                                            : "writing_unreachable");
}

class WritingFailsTest : public WatcherTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(WritingFailsTest, DoubleClickTriesBothWritesEndsAndSaysSoOnce) {
  if (GetParam() == WriteFailure::kFolderInPlaceOfTheFile) {
    // A directory at the settings path makes the write call itself report failure.
    std::filesystem::create_directory(IniPath());
  } else {
    // Here the call cannot be made at all instead of returning failure.
    system_.InjectFault("WritePrivateProfileStringA", Fault::Unreachable);
  }
  PointAtHead();
  system_.DoubleClick();
  EXPECT_TRUE(runtime_.Ended());
  // The first failed write does not stop the second from being tried.
  EXPECT_EQ(system_.CallsNamed("WritePrivateProfileStringA").size(), 2u);  // both tried
  // The user is told once, after both writes, and the exit code says so.
  const auto told = system_.CallsNamed("TellNotStored");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].args[0], settings::Commands::IniFile);
  EXPECT_LT(told[0].seq, system_.CallsNamed("Quit").at(0).seq);
  EXPECT_EQ(runtime_.ExitCode(), platform::kExitNotStored);
  if (GetParam() == WriteFailure::kFolderInPlaceOfTheFile) {
    // The failed write leaves the directory in place rather than replacing it with a file.
    EXPECT_TRUE(std::filesystem::is_directory(IniPath()));
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, WritingFailsTest,
                         ::testing::Values(WriteFailure::kFolderInPlaceOfTheFile,
                                           WriteFailure::kWritingUnreachable),
                         [](const auto& param) { return ::testing::PrintToString(param.param); });

TEST_F(WatcherTest, ADraggedWindowStoresNegativeTwips) {
  PointAtHead();
  system_.PressButton(1);
  // From x 822, y 0, moving the pointer by -832, +20 drags the window to -10, 20 pixels; at 15
  // twips a pixel, that stores Left -150 and Top 300.
  system_.MovePointer(system_.Pointer().x - 832, system_.Pointer().y + 20);
  system_.ReleaseButton(1);
  EXPECT_EQ(State().position.x, -10);
  EXPECT_EQ(State().position.y, 20);
  system_.DoubleClick();
  EXPECT_EQ(ReadIniText(), "[Ferrowind Tobbelin]\r\nTop=300\r\nLeft=-150\r\n");
}

TEST_F(WatcherTest, OtherSectionsSurviveADoubleClick) {
  // The file holds the position as a first start would store it, and the [Colours] section must
  // survive the rewrite untouched.
  WriteIniText("[Colours]\r\nfur=brown\r\n[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=12330\r\n");
  PointAtHead();
  system_.PressButton(1);
  // From 822, 0, a drag of +10, +10 gives 832, 10 pixels, so Left 12480 and Top 150 twips.
  system_.MovePointer(system_.Pointer().x + 10, system_.Pointer().y + 10);
  system_.ReleaseButton(1);
  system_.DoubleClick();
  EXPECT_EQ(ReadIniText(),
            "[Colours]\r\nfur=brown\r\n[Ferrowind Tobbelin]\r\nTop=150\r\nLeft=12480\r\n");
}

TEST_F(WatcherTest, ALeftPressHandsTheWindowToAMove) {
  PointAtHead();
  // A shift value of 3 passed with the press still leads to the same move.
  system_.PressButton(1, /*shift=*/3);
  const auto& calls = system_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Text(), "ReleaseCapture()");
  // The press releases any mouse capture and then sends the window a single message that starts
  // the move; no other call is made.
  EXPECT_EQ(calls[1].Text(), "SendMessageA(" + std::to_string(window_) + ", 161, 2, 0)");
  const platform::POINT before = State().position;
  // The two steps, +37, -5 and +3, +25, add up to the +40, +20 checked below.
  system_.MovePointer(system_.Pointer().x + 37, system_.Pointer().y - 5);
  system_.MovePointer(system_.Pointer().x + 3, system_.Pointer().y + 25);
  system_.ReleaseButton(1);
  system_.MovePointer(0, 0);  // released: the window stays
  EXPECT_EQ(State().position.x, before.x + 40);
  EXPECT_EQ(State().position.y, before.y + 20);
}

// Buttons 2 and 4 are each pressed and released in turn, and none of this produces a call.
TEST_F(WatcherTest, OtherButtonsDoNothing) {
  PointAtHead();
  for (int button : {2, 4}) {
    system_.PressButton(button);
    system_.ReleaseButton(button);
  }
  EXPECT_TRUE(system_.Calls().empty());
}

// Since no call is made at all, even the double-click that would store the position and end the
// program has no effect.
TEST_F(WatcherTest, APressOnASeeThroughPixelNeverReachesTheWindow) {
  // The top-left pixel is always see-through.
  system_.MovePointer(State().position.x, State().position.y);
  system_.PressButton(1);
  system_.DoubleClick();
  EXPECT_TRUE(system_.Calls().empty());
  EXPECT_FALSE(runtime_.Ended());
}

TEST_F(WatcherTest, AFailingMoveDropsOnlyThatPress) {
  system_.InjectFault("SendMessageA", Fault::Unreachable);
  PointAtHead();
  system_.PressButton(1);
  system_.ReleaseButton(1);
  system_.ClearFaults();
  // Faults are cleared first so the tick runs normally; the program is still running, and exactly
  // one GetCursorPos call is recorded across the press and the tick.
  system_.Tick();
  EXPECT_FALSE(runtime_.Ended());
  EXPECT_EQ(system_.CallsNamed("GetCursorPos").size(), 1u);
}

}  // namespace
}  // namespace tobbelin::test::headless
