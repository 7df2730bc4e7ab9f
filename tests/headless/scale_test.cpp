// The whole program on screens of more than 96 dpi: the head as large as at
// 96 dpi, its picture, shape and eyes at the screen's own resolution, and the
// program's own numbers (the scan, the eye tracking, the settings file) still
// in pixels of 1/96 inch.
#include <cmath>
#include <map>
#include <span>
#include <string>

#include "app/app_modul.h"
#include "assets/assets.h"
#include "platform/geometry/scaled_picture.h"
#include "tests/headless/fixture.h"
#include "watcher/eye_maths.h"
#include "watcher/f_wendrel.h"

namespace tobbelin::test::headless {
namespace {

using platform::Colour;
using platform::DeviceScale;
using platform::Image;
using platform::Region;

struct Screen {
  const char* name;
  double scale;
  int width;  // the window, device pixels
  int height;
  int left;               // where the first start puts it on a screen 1920 pixels wide
  const char* leftTwips;  // what a double-click there stores
};

void PrintTo(const Screen& s, std::ostream* out) {
  *out << s.name;
}

const Image& Decoded(std::span<const std::uint8_t> bmp) {
  static std::map<const std::uint8_t*, Image> decoded;
  auto& image = decoded[bmp.data()];
  if (image.width() == 0) image = *platform::DecodeBmp(bmp);
  return image;
}

// The picture the head shows at `scale`.
Image PictureFor(DeviceScale scale) {
  const Image& one = Decoded(assets::PictureBmp());
  const platform::Rendering renderings[] = {{1, &one}, {2, &Decoded(assets::Picture2xBmp())}};
  return platform::PictureAtScale(renderings, scale, scale.ToDevice(one.width()),
                                  scale.ToDevice(one.height()));
}

// Runs of pixels that are not see-through, row by row: the rectangles the
// program's scan makes.
std::size_t Runs(const Image& picture) {
  std::size_t runs = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const bool in = picture.at(x, y) != picture.at(0, 0);
      if (in && (x == 0 || picture.at(x - 1, y) == picture.at(0, 0))) ++runs;
    }
  }
  return runs;
}

// Its pixels that are not see-through.
Region Outline(const Image& picture) {
  Region region;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.at(x, y) != picture.at(0, 0)) region.Add(Region::Rect(x, y, x + 1, y + 1));
    }
  }
  return region;
}

class ScaleTest : public HeadlessTest, public ::testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override {
    system_.SetScale(scale());
    runtime_.Start(app::AppModul::Main);
    window_ = Window().hWnd();
  }
  DeviceScale scale() const { return DeviceScale::Of(GetParam().scale); }
  watcher::fWendrel& Window() { return runtime_.Instance<watcher::fWendrel>(); }
  const platform::headless::WindowState& State() { return system_.Window(window_); }
  // Where a point of the drawing surface (pixels of 1/96 inch, a pixel's
  // corner) lies on the screen, device pixels.
  platform::POINT OnScreen(double x, double y) {
    const double s = scale().factor();
    return {State().position.x + static_cast<int>(std::floor(x * s)),
            State().position.y + static_cast<int>(std::floor(y * s))};
  }
  // Whether a device pixel of the window at `scale` lies under a painted eye.
  static bool UnderAnEye(int x, int y, DeviceScale scale) {
    const double s = scale.factor();
    for (const platform::POINT eye : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
      if (std::hypot(x + 0.5 - s * (eye.x + 0.5), y + 0.5 - s * (eye.y + 0.5)) <=
          s * (watcher::kEyeballRadius + 1)) {
        return true;
      }
    }
    return false;
  }
  // Pixels of the window's image that differ from `picture`, the eyes aside.
  int Differing(const Image& picture, DeviceScale at) {
    const Image& shown = State().image;
    if (shown.width() != picture.width() || shown.height() != picture.height()) return -1;
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        if (!UnderAnEye(x, y, at) && shown.at(x, y) != picture.at(x, y)) ++differ;
      }
    }
    return differ;
  }
  platform::Hwnd window_ = 0;
};

TEST_P(ScaleTest, TheWindowIsTheHeadsSizeAtTheTopCentre) {
  const Screen& screen = GetParam();
  const auto created = system_.CallsNamed("CreateWindow");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].args[2], std::to_string(screen.width));
  EXPECT_EQ(created[0].args[3], std::to_string(screen.height));
  EXPECT_EQ(State().position.x, screen.left);
  EXPECT_EQ(State().position.y, 0);
  // The program's own figures stay those of 96 dpi.
  EXPECT_EQ(Window().Width(), 4155);
  EXPECT_EQ(Window().ScaleWidth(), 277);
  EXPECT_EQ(Window().ScaleHeight(), 220);
}

TEST_P(ScaleTest, ThePictureForTheScaleCutToItsOwnOutline) {
  // The program scans its picture at 96 dpi, as ever: one rectangle per run
  // of it, after the empty start.
  const auto regions = system_.CallsNamed("CreateRectRgn");
  EXPECT_EQ(regions.size(), Runs(Decoded(assets::PictureBmp())) + 1);
  for (const auto& r : regions) {
    EXPECT_LE(std::stoi(r.args[2]), 277) << r.Text();
    EXPECT_LE(std::stoi(r.args[3]), 220) << r.Text();
  }
  EXPECT_EQ(system_.CallsNamed("SetWindowRgn").size(), 1u);
  EXPECT_EQ(system_.CallsNamed("SetWindowShape").size(), 1u);
  EXPECT_EQ(State().shapesGiven, 1);  // its device form only, not the program's region first
  // At 2x the rendering as it ships, otherwise the nearest one resampled.
  const Image picture =
      scale().factor() == 2 ? Decoded(assets::Picture2xBmp()) : PictureFor(scale());
  EXPECT_EQ(Differing(picture, scale()), 0);
  // The window's shape: exactly the shown picture's own pixels, so no
  // see-through black shows and nothing of the head is cut off.
  ASSERT_TRUE(State().shape.has_value());
  EXPECT_EQ(*State().shape, Outline(picture));
}

TEST_P(ScaleTest, PupilsTurnTowardsThePointerSmoothlyAtTheScreensResolution) {
  const double s = scale().factor();
  const Colour eyeball = watcher::kEyeballColour;
  const double lightest =
      platform::Red(eyeball) + platform::Green(eyeball) + platform::Blue(eyeball);
  for (const int side : {-1, 1}) {
    // Level with the eyes, far off to one side.
    const platform::POINT eyeLevel = OnScreen(0, 68.5);
    system_.MovePointer(side < 0 ? 0 : 1919, eyeLevel.y);
    system_.Tick();
    for (const platform::POINT eye : {watcher::kLeftEyeCentre, watcher::kRightEyeCentre}) {
      SCOPED_TRACE((side < 0 ? "left, eye at " : "right, eye at ") + std::to_string(eye.x));
      // The eye's centre, device pixels of the window: the centre of its
      // pixel of 1/96 inch, scaled.
      const double cx = s * (eye.x + 0.5);
      const double cy = s * (eye.y + 0.5);
      // Inside the eyeball, each pixel is eyeball, pupil, or a blend of the
      // two: how dark it is says how much pupil it holds.
      double pupil = 0;
      double sumX = 0;
      double sumY = 0;
      int blocks = 0;  // 2 x 2 blocks of the window not all alike
      const int reach = static_cast<int>(s * watcher::kEyeballRadius);
      for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
          if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > s * watcher::kEyeballRadius - 0.5) continue;
          const Colour c = State().image.at(x, y);
          const double dark =
              1 - (platform::Red(c) + platform::Green(c) + platform::Blue(c)) / lightest;
          pupil += dark;
          sumX += dark * (x + 0.5 - cx);
          sumY += dark * (y + 0.5 - cy);
          if (x % 2 == 0 && y % 2 == 0 &&
              !(c == State().image.at(x + 1, y) && c == State().image.at(x, y + 1) &&
                c == State().image.at(x + 1, y + 1))) {
            ++blocks;
          }
        }
      }
      ASSERT_GT(pupil, 0);
      // The pupil 4 pixels of 1/96 inch off the centre, its radius 5 of them.
      EXPECT_NEAR(sumX / pupil, side * 4 * s, 0.3);
      EXPECT_NEAR(sumY / pupil, 0, 0.3);
      const double area = M_PI * (5 * s) * (5 * s);
      EXPECT_NEAR(pupil, area, 0.15 * area);
      // Drawn at the screen's resolution, not a 96-dpi circle enlarged (which
      // at 2x would be made of 2 x 2 blocks alike).
      if (s == 2) {
        EXPECT_GT(blocks, 20);
      }
    }
  }
  // What the program read: its window and the pointer in pixels of 1/96 inch.
  const platform::POINT corner = scale().ToPixels(State().position);
  EXPECT_EQ(Window().WinRect.left, corner.x);
  EXPECT_EQ(Window().WinRect.right - Window().WinRect.left, 277);
  EXPECT_EQ(Window().WinRect.bottom - Window().WinRect.top, 220);
  EXPECT_EQ(Window().CursorPos.x, scale().ToPixels(1919));
}

TEST_P(ScaleTest, ADoubleClickStoresThePositionThatComesBack) {
  const platform::POINT nose = OnScreen(138, 125);
  system_.MovePointer(nose.x, nose.y);
  system_.DoubleClick();
  ASSERT_TRUE(system_.Ended());
  // Twips stand for device pixels exactly: 15 / s of them to a pixel.
  EXPECT_EQ(ReadIniText(),
            std::string("[Ferrowind Tobbelin]\r\nTop=0\r\nLeft=") + GetParam().leftTwips + "\r\n");

  platform::headless::HeadlessSystem again(1920, scale());
  again.SetAppFolder(folder_.string());
  platform::Runtime runtime(again);
  runtime.Start(app::AppModul::Main);
  auto& window = runtime.Instance<watcher::fWendrel>();
  EXPECT_EQ(again.Window(window.hWnd()).position.x, GetParam().left);
}

TEST_P(ScaleTest, GoingToAScreenOfAnotherScaleRebuildsTheWindowForIt) {
  const platform::POINT at = State().position;
  // To a 96-dpi screen and back, as a window dragged between two monitors.
  for (const DeviceScale to : {DeviceScale(), scale()}) {
    SCOPED_TRACE(to.factor());
    system_.ChangeScale(window_, to);
    const Image picture = to.IsOne() ? Decoded(assets::PictureBmp()) : PictureFor(to);
    EXPECT_EQ(State().design.width, picture.width());
    EXPECT_EQ(State().design.height, picture.height());
    EXPECT_EQ(State().position.x, at.x);  // where Windows puts it, untouched
    ASSERT_TRUE(State().shape.has_value());
    EXPECT_EQ(*State().shape, Outline(picture));
    system_.Tick();
    EXPECT_EQ(Differing(picture, to), 0);
  }
}

// A form of its own: where presses land, in its scale.
class Pressed : public platform::Form {
 public:
  Pressed() : platform::Form(Config()) {}
  float x = -1;
  float y = -1;

 private:
  static platform::FormConfig Config() {
    platform::FormConfig config;
    config.clientWidth = 20 * 15;  // 20 x 10 pixels of 1/96 inch
    config.clientHeight = 10 * 15;
    config.backColor = 0x00FFFFFF;
    return config;
  }
  void Form_MouseDown(std::int16_t, std::int16_t, float px, float py) override {
    x = px;
    y = py;
  }
};

TEST_F(HeadlessTest, AFormAtAScaleTakesPressesAndKeepsItsDrawingInItsOwnUnits) {
  system_.SetScale(DeviceScale::Of(2));
  Pressed& form = runtime_.Instance<Pressed>();
  form.Show();
  const platform::Hwnd window = form.hWnd();
  EXPECT_EQ(system_.Window(window).design.width, 40);
  // Device pixel (5, 3) is pixel (2, 1) of 1/96 inch; its centre lies a
  // quarter of that pixel right of and below the pixel's own.
  const platform::POINT at = system_.Window(window).position;
  system_.MovePointer(at.x + 5, at.y + 3);
  system_.PressButton(1);
  system_.ReleaseButton(1);
  EXPECT_EQ(form.x, 2.25F);
  EXPECT_EQ(form.y, 1.25F);
  form.SetScaleMode(platform::kScaleTwips);
  system_.PressButton(1);
  system_.ReleaseButton(1);
  EXPECT_EQ(form.x, 33.75F);
  EXPECT_EQ(form.y, 18.75F);

  // Drawn into the kept picture, a disc stays through a change of scale:
  // centred on pixel (10, 5), radius 3 pixels of 1/96 inch.
  form.SetScaleMode(platform::kScalePixels);
  form.SetAutoRedraw(true);
  form.SetFillColor(0x0000FF);
  form.Circle(10, 5, 3, 0x0000FF);
  form.SetAutoRedraw(false);
  for (const double scale : {3.0, 1.0}) {
    system_.ChangeScale(window, DeviceScale::Of(scale));
    const Image& shown = system_.Window(window).image;
    ASSERT_EQ(shown.width(), static_cast<int>(20 * scale));
    // The disc's centre, and a pixel 2 of 1/96 inch off it, inside; 4 off, outside.
    const auto device = [scale](double px) { return static_cast<int>(scale * (px + 0.5)); };
    EXPECT_EQ(shown.at(device(10), device(5)), 0x0000FFu) << scale;
    EXPECT_EQ(shown.at(device(12), device(5)), 0x0000FFu) << scale;
    EXPECT_EQ(shown.at(device(14), device(5)), 0x00FFFFFFu) << scale;
  }
}

// A screen 1920 device pixels wide is 28800 / s twips; the head's left edge
// goes to half that less 2077 twips, in device pixels of 15 / s twips each.
INSTANTIATE_TEST_SUITE_P(Screens, ScaleTest,
                         ::testing::Values(
                             // 14400 twips: 7200 - 2077 = 5123 twips, / 7.5 = 683.07.
                             Screen{"dpi192", 2, 554, 440, 683, "5122.5"},
                             // 19200 twips: 9600 - 2077 = 7523 twips, / 10 = 752.3.
                             Screen{"dpi144", 1.5, 416, 330, 752, "7520"},
                             // 23040 twips: 11520 - 2077 = 9443 twips, / 12 = 786.9.
                             Screen{"dpi120", 1.25, 346, 275, 787, "9444"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tobbelin::test::headless
