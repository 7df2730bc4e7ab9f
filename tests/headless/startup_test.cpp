// The start: one copy only, the settings file found and read, the window
// loaded (shaped, then on top), placed and shown.
#include <string>

#include "app/app_modul.h"
#include "tests/headless/fixture.h"
#include "watcher/f_wendrel.h"

namespace tobbelin::test::headless {
namespace {

using platform::headless::Call;

class StartupTest : public HeadlessTest {
 protected:
  watcher::fWendrel& Window() { return runtime_.Instance<watcher::fWendrel>(); }
  platform::POINT WindowPixels() { return system_.Window(Window().hWnd()).position; }
};

TEST_F(StartupTest, SecondCopyEndsBeforeReadingSettingsOrShowingAWindow) {
  WriteIniText("[Ferrowind Tobbelin]\r\nTop=1500\r\nLeft=300\r\n");
  system_.SetPreviousInstance(true);
  EXPECT_EQ(runtime_.Run(app::AppModul::Main), 0);
  EXPECT_TRUE(runtime_.Ended());
  EXPECT_TRUE(system_.Windows().empty());
  EXPECT_EQ(system_.IndexOf("GetPrivateProfileStringA"), -1);
  EXPECT_EQ(system_.IndexOf("AppFolder"), -1);
  ASSERT_FALSE(system_.Calls().empty());
  EXPECT_EQ(system_.Calls().back().name, "Quit");
}

// The first start: the top edge, centred on the screen it finds. In twips:
// half the screen less half the picture's 4155, rounded only in pixels.
struct Screen {
  const char* name;
  int width;  // pixels
  int x;      // where the window goes
};

void PrintTo(const Screen& screen, std::ostream* out) {
  *out << screen.name;
}

class FirstStartTest : public StartupTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(FirstStartTest, GoesToTheTopEdgeCentred) {
  platform::headless::HeadlessSystem system(GetParam().width);
  system.SetAppFolder(folder_.string());
  platform::Runtime runtime(system);
  runtime.Start(app::AppModul::Main);
  const auto& state = system.Window(runtime.Instance<watcher::fWendrel>().hWnd());
  EXPECT_EQ(state.position.x, GetParam().x);
  EXPECT_EQ(state.position.y, 0);
  EXPECT_TRUE(state.visible);
  EXPECT_FALSE(runtime.Ended());
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstStartTest,
                         ::testing::Values(
                             // 14400 - 2077 = 12323 twips = 821.53 pixels. Halving the width with
                             // rounding (2078) would give 12322 twips, 821 pixels.
                             Screen{"width_1920", 1920, 822},
                             // 1366 x 15 = 20490 twips: 10245 - 2077 = 8168 twips = 544.53 pixels.
                             Screen{"width_1366", 1366, 545}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StartupTest, TheWindowIsShapedThenMadeTopmostBeforeItMovesAndShows) {
  runtime_.Start(app::AppModul::Main);
  const int created = system_.IndexOf("CreateWindow");
  const int shaped = system_.IndexOf("SetWindowRgn");
  const int topmost = system_.IndexOf("SetWindowPos");
  const int moved = system_.IndexOf("MoveWindow");
  const int shown = system_.IndexOf("ShowWindow");
  ASSERT_GE(created, 0);
  EXPECT_LT(created, shaped);
  EXPECT_LT(shaped, topmost);
  EXPECT_LT(topmost, moved);  // Load runs before the first change takes effect
  EXPECT_LT(moved, shown);
  const Call& pos = system_.Calls()[static_cast<std::size_t>(topmost)];
  EXPECT_EQ(pos.Text(),
            "SetWindowPos(" + std::to_string(Window().hWnd()) + ", -1, 0, 0, 0, 0, 19)");
  const auto& state = system_.Window(Window().hWnd());
  EXPECT_TRUE(state.topmost);
  EXPECT_FALSE(state.activated);
}

TEST_F(StartupTest, ReadsTheSettingsFileBesideTheExecutableInUpperCase) {
  runtime_.Start(app::AppModul::Main);
  const auto reads = system_.CallsNamed("GetPrivateProfileStringA");
  ASSERT_EQ(reads.size(), 2u);
  const std::string file = "\"" + (folder_ / "tobbelin.ini").string() + "\"";
  EXPECT_EQ(
      reads[0].Text(),
      "GetPrivateProfileStringA(\"FERROWIND TOBBELIN\", \"TOP\", \"\", &, 2048, " + file + ")");
  EXPECT_EQ(reads[1].args[1], "\"LEFT\"");
  EXPECT_EQ(settings::Commands::IniFile, (folder_ / "tobbelin.ini").string());
}

struct Saved {
  const char* name;
  const char* file;
  int x;  // pixels
  int y;
};

void PrintTo(const Saved& saved, std::ostream* out) {
  *out << saved.name;
}

class SavedPositionTest : public StartupTest, public ::testing::WithParamInterface<Saved> {};

TEST_P(SavedPositionTest, PutsTheWindowBack) {
  WriteIniText(GetParam().file);
  runtime_.Start(app::AppModul::Main);
  EXPECT_EQ(WindowPixels().x, GetParam().x);
  EXPECT_EQ(WindowPixels().y, GetParam().y);
  EXPECT_TRUE(system_.Window(Window().hWnd()).visible);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SavedPositionTest,
    ::testing::Values(
        Saved{"both", "[Ferrowind Tobbelin]\r\nTop=1500\r\nLeft=-150\r\n", -10, 100},
        Saved{"top_only", "[Ferrowind Tobbelin]\r\nTop=1500\r\n", 0, 100},
        Saved{"left_empty", "[Ferrowind Tobbelin]\r\nTop=1500\r\nLeft=\r\n", 0, 100},
        Saved{"left_only", "[Ferrowind Tobbelin]\r\nLeft=3000\r\n", 200, 0},
        Saved{"lower_case_names", "[ferrowind tobbelin]\ntop=300\nLEFT=450\n", 30, 20},
        Saved{"decimal_comma", "[Ferrowind Tobbelin]\r\nTop=1234,5\r\nLeft=0\r\n", 0, 82},
        Saved{"decimal_point", "[Ferrowind Tobbelin]\r\nTop=1237.5\r\nLeft=15\r\n", 1, 82},
        Saved{"letters", "[Ferrowind Tobbelin]\r\nTop=abc\r\nLeft=150\r\n", 10, 0},
        Saved{"blanks_and_junk", "[Ferrowind Tobbelin]\r\nTop=  3 0abc\r\nLeft=60\r\n", 4, 2},
        // A number the window cannot take, beyond a 32-bit float or beyond
        // the pixels a window counts: where a first start goes, not the
        // window's design place with the other edge saved.
        Saved{"top_overflows", "[Ferrowind Tobbelin]\r\nTop=1e999\r\nLeft=150\r\n", 822, 0},
        Saved{"left_overflows", "[Ferrowind Tobbelin]\r\nTop=150\r\nLeft=-1e39\r\n", 822, 0},
        Saved{"left_beyond_pixels", "[Ferrowind Tobbelin]\r\nTop=1500\r\nLeft=1e11\r\n", 822, 0},
        Saved{"top_beyond_pixels", "[Ferrowind Tobbelin]\r\nTop=-1e11\r\nLeft=1500\r\n", 822, 0},
        Saved{"other_section_only", "[Other]\r\nTop=1500\r\nLeft=1500\r\n", 822, 0}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::headless
