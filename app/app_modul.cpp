#include "app/app_modul.h"

#include <string>

#include "platform/base/failure.h"
#include "platform/forms/forms.h"
#include "platform/text/convert.h"
#include "settings/commands.h"
#include "watcher/f_wendrel.h"

namespace app::AppModul {

void Main() {
  using platform::CarryOn;
  namespace C = settings::Commands;

  // A second copy ends before it touches anything.
  CarryOn([] {
    if (platform::AppPrevInstance()) platform::End();
  });
  // These carry on past their own failing statements and raise none.
  C::InitEnvironment();
  C::InitIniFile();
  const std::string top = C::ReadIni(C::AppTitle, "Top", C::IniFile, "");
  const std::string left = C::ReadIni(C::AppTitle, "Left", C::IniFile, "");

  // Not loaded yet: the first property change below loads it.
  auto& window = platform::Runtime::Current().Instance<watcher::fWendrel>();
  bool firstPlace = top.empty() && left.empty();
  if (!firstPlace) {
    // A place no monitor shows enough of (saved on a larger screen, on a
    // monitor since taken away, or mistyped), or a number the window cannot
    // take (beyond a float, or beyond the pixels a window can count), would
    // leave a head nobody can see, drag or double-click, or one at its
    // design place as if nothing had been saved: it starts where a first
    // start does. The file stays as it is until the next double-click.
    firstPlace = true;
    CarryOn([&] {
      window.SetTop(platform::ToSingle(platform::Val(top)));
      window.SetLeft(platform::ToSingle(platform::Val(left)));
      firstPlace = !window.Reachable();
    });
  }
  if (firstPlace) {
    CarryOn([&] { window.SetTop(0); });
    CarryOn([&] {
      const std::int32_t screen = platform::ToInt32(platform::ScreenWidth());
      const std::int32_t width = platform::ToInt32(window.Width());
      window.SetLeft(static_cast<float>(platform::SubChecked(screen / 2, width / 2)));
    });
  }
  CarryOn([&] { window.Show(); });
}

}  // namespace app::AppModul
