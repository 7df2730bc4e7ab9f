// The eyes' pixels, byte for byte, after a fixed walk of the pointer. The
// reference was taken from the drawing as it shipped; any change to how the
// circles are rasterised, blended or sent to the screen shows up here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "assets/assets.h"
#include "platform/forms/forms.h"
#include "platform/headless/headless_system.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/folders.h"
#include "watcher/f_wendrel.h"

namespace tobbelin::test::headless {
namespace {

// Each eye's box on the drawing surface: the eyeball (radius 9) and its
// anti-aliased rim.
constexpr int kBox = 26;
constexpr platform::POINT kBoxCorner[] = {{81, 55}, {167, 55}};

// Screen positions; the window's corner is at (100, 100), so the eyes are at
// (194, 168) and (280, 168). Still pointers, repeats, fractions, an eye's own
// centre, far corners and negative coordinates.
constexpr platform::POINT kWalk[] = {
    {294, 168}, {294, 168}, {237, 168},   {194, 68},    {224, 208}, {194, 168},
    {280, 168}, {0, 0},     {1919, 1079}, {-500, 2000}, {530, 90},  {30, 400},
    {251, 173}, {252, 173}, {252, 174},   {237, 500},   {237, 500},
};

std::filesystem::path ReferencePath() {
  return std::filesystem::path(TOBBELIN_TEST_DATA) / "eye_pixels.bmp";
}

TEST(EyePixels, AFixedWalkOfThePointerDrawsTheReferencePixels) {
  platform::headless::HeadlessSystem system;
  platform::Runtime runtime(system);
  auto& wendrel = runtime.Instance<watcher::fWendrel>();
  wendrel.SetTop(1500);
  wendrel.SetLeft(1500);
  wendrel.Show();
  const platform::Image& screen = system.Window(wendrel.hWnd()).image;
  const auto picture = platform::DecodeBmp(assets::PictureBmp());
  ASSERT_TRUE(picture);

  const int steps = static_cast<int>(std::size(kWalk));
  platform::Image boxes(2 * kBox, steps * kBox);
  for (int step = 0; step < steps; ++step) {
    system.MovePointer(kWalk[step].x, kWalk[step].y);
    system.Tick();
    for (int eye = 0; eye < 2; ++eye) {
      for (int y = 0; y < kBox; ++y) {
        for (int x = 0; x < kBox; ++x) {
          boxes.set(eye * kBox + x, step * kBox + y,
                    screen.at(kBoxCorner[eye].x + x, kBoxCorner[eye].y + y));
        }
      }
    }
  }
  // Outside the two boxes the screen still shows the picture.
  int outside = 0;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      bool inBox = false;
      for (const auto& corner : kBoxCorner) {
        inBox =
            inBox || (x >= corner.x && x < corner.x + kBox && y >= corner.y && y < corner.y + kBox);
      }
      if (!inBox && screen.at(x, y) != picture->at(x, y)) ++outside;
    }
  }
  EXPECT_EQ(outside, 0);

  // TOBBELIN_WRITE_REFERENCE=1 rewrites the reference, and fails the run so
  // that a rewritten reference never passes unnoticed.
  if (std::getenv("TOBBELIN_WRITE_REFERENCE") != nullptr) {  // NOLINT(concurrency-mt-unsafe)
    const auto bytes = EncodeBmp(boxes);
    std::ofstream(ReferencePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    FAIL() << "reference rewritten: " << ReferencePath();
  }
  const std::string bytes = FileText(ReferencePath());
  const std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  const auto reference = platform::DecodeBmp(file);
  ASSERT_TRUE(reference) << "cannot read " << ReferencePath();
  ASSERT_EQ(reference->width(), boxes.width());
  ASSERT_EQ(reference->height(), boxes.height());
  int differ = 0;
  for (int y = 0; y < boxes.height(); ++y) {
    for (int x = 0; x < boxes.width(); ++x) {
      if (boxes.at(x, y) == reference->at(x, y)) continue;
      if (differ++ < 5) {
        ADD_FAILURE() << "step " << y / kBox << ", eye " << x / kBox << ", pixel ("
                      << x % kBox + kBoxCorner[x / kBox].x << ", "
                      << y % kBox + kBoxCorner[x / kBox].y << "): " << std::hex << boxes.at(x, y)
                      << " instead of " << reference->at(x, y);
      }
    }
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace tobbelin::test::headless
