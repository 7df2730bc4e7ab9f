/*
 * Defines the borderless form without a taskbar button that shows the eyes picture. The
 * constructor builds it from WendrelConfig and starts tmr, whose ticks call tmr_Timer. On load the
 * form is shaped by a cTrimmer and then made topmost. A left-button press passes the form to that
 * trimmer's GrabForm. A double click writes Top and Left to the settings file and ends the
 * program.
 */
#include "watcher/f_wendrel.h"

#include "assets/assets.h"
#include "platform/base/failure.h"
#include "platform/calls/win_api.h"
#include "platform/text/convert.h"
#include "settings/commands.h"
#include "watcher/eye_maths.h"

namespace watcher {

using platform::CarryOn;

platform::FormConfig WendrelConfig() {
  platform::FormConfig config;
  config.title = "Form1";
  config.className = "tobbelin";
  config.borderless = true;
  config.taskbarButton = false;
  config.backColor = 0x00FFFFFF;
  config.fillColor = 0x00FFFFC0;
  config.scaleMode = platform::kScalePixels;
  config.autoRedraw = false;
  config.left = 1410;
  config.top = 2280;
  // Both sizes are 15 units a pixel: 277 x 15 = 4155 and 220 x 15 = 3300.
  config.clientWidth = 4155;  // 277 x 220 pixels: the picture's size
  config.clientHeight = 3300;
  config.picture = assets::PictureBmp();
  config.picture2x = assets::Picture2xBmp();
  config.icon = assets::IconIco();
  return config;
}

fWendrel::fWendrel()
    : platform::Form(WendrelConfig()), tmr(*this, 70, true, [this] { tmr_Timer(); }) {}

void fWendrel::Form_Load() {
  // Shaped first, then on top: it appears already cut to its outline.
  if (!Trimmer) Trimmer = std::make_unique<shaping::cTrimmer>();
  CarryOn([&] { Trimmer->TrimForm(*this); });
  CarryOn([&] {
    const platform::Hwnd window = hWnd();
    platform::api::SetWindowPos(
        window, platform::kHwndTopmost, 0, 0, 0, 0,
        platform::kSwpNoSize | platform::kSwpNoMove | platform::kSwpNoActivate);
  });
}

void fWendrel::Form_MouseDown(std::int16_t button, std::int16_t /*shift*/, float /*x*/,
                              float /*y*/) {
  // No failure handling of its own: a failure here reaches the runtime.
  if (button != 1) return;
  // Created here as well as in Form_Load, so a press works whichever of the two runs first.
  if (!Trimmer) Trimmer = std::make_unique<shaping::cTrimmer>();
  Trimmer->GrabForm(*this);
}

void fWendrel::Form_DblClick() {
  namespace C = settings::Commands;
  // Each write is attempted on its own, so End is reached even when saving fails.
  CarryOn([&] { C::WriteIni(C::AppTitle, "Top", platform::SingleToText(Top()), C::IniFile); });
  CarryOn([&] { C::WriteIni(C::AppTitle, "Left", platform::SingleToText(Left()), C::IniFile); });
  platform::End();
}

}  // namespace watcher
