// A Wayland desktop of its own for one test: headless GNOME Shell or KWin,
// started by run-gnome.sh or run-kwin.sh, with XWayland. Monitors stand side
// by side. The test moves the pointer as the compositor sees it, takes
// screenshots of the whole desktop, opens native Wayland windows and X11
// windows, and talks to the session bus. Needs root (see the scripts).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/drawing/image.h"
#include "tests/fixture/child.h"
#include "tests/fixture/companion.h"

struct sd_bus;

namespace tobbelin::test::wayland {

using WindowId = unsigned long;  // an X id

enum class Compositor { Gnome, Kwin };

// The compositor a parameterised test runs under, and its name in the test's.
struct Desk {
  const char* name;
  Compositor compositor;
};

inline void PrintTo(const Desk& desk, std::ostream* out) {
  *out << desk.name;
}

// A monitor: its mode, device pixels, and its scale (1 for 100 %).
struct Monitor {
  int width;
  int height;
  double scale = 1;
};

struct SessionOptions {
  // Names the test's screenshots: NAME-SHOT.png.
  std::string name;
  Compositor compositor = Compositor::Gnome;
  std::vector<Monitor> monitors = {{1920, 1080}};
  // GNOME: enables the extension from the start.
  bool extensionEnabled = false;
  // GNOME: the home of an earlier session (say, before an upgrade) to start
  // from, its settings as that session left them: the session then sets no
  // extension settings of its own.
  std::filesystem::path home{};
  // GNOME: monitors laid out by their logical size (framebuffer scaling,
  // which fractional scales need); else by their device pixels, GNOME's
  // default (the physical layout).
  bool logicalLayout = false;
  // GNOME: X11 programs draw at the device's density (XWayland's native
  // scaling, an experimental feature of mutter 47 and later).
  bool nativeXWayland = false;
  // KWin 6: X11 programs scaled by the system; else they scale
  // themselves, Plasma 6's default.
  bool x11ScaledBySystem = false;
  // GNOME: its settings daemon's X settings (Xft.dpi), as a desktop
  // session runs it.
  bool xsettings = false;
};

// The major version of the compositor installed: 43 or 48 for GNOME Shell,
// 5 or 6 for KWin; 0 when it is not installed.
int InstalledVersion(Compositor compositor);

inline constexpr platform::Colour kNativeColour = platform::Rgb(255, 0, 255);

class Session {
 public:
  // `share`, for GNOME: the folder before /usr/local/share and /usr/share in
  // the Shell's XDG_DATA_DIRS, where it finds extensions installed for every
  // user; none: the build tree's share/ (the extension as installed); empty:
  // no such folder.
  explicit Session(const SessionOptions& options,
                   const std::optional<std::string>& share = std::nullopt);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Compositor compositor() const { return compositor_; }
  // What a client of the session needs: DISPLAY, DBUS_SESSION_BUS_ADDRESS,
  // ... as NAME=value.
  const std::vector<std::string>& ClientEnvironment() const { return environment_; }
  std::string Get(const std::string& name) const;
  const std::filesystem::path& folder() const { return folder_; }
  // What the compositor wrote to its log so far, for failure messages.
  std::string Log() const;

  // --- geometry ---
  // Each monitor's area in the compositor's global coordinates: device
  // pixels in GNOME's physical layout, logical pixels elsewhere.
  const std::vector<platform::RECT>& GlobalAreas() const { return globalAreas_; }
  // X11's root pixels to a global pixel: 1, or the scale where X11
  // programs draw at the device's density.
  double RootPerGlobal() const { return rootPerGlobal_; }
  // A global position on X11's root, floored as XWayland does.
  platform::POINT RootOf(platform::POINT global) const;
  // X11's root, as XWayland's screen.
  platform::SIZE RootSize() const;

  // --- input, in the compositor's coordinates ---
  void MovePointer(int x, int y);
  // One motion to (x, y) from (fromX, fromY), where the pointer is: the
  // compositor sees a single move, as from a mouse.
  void MovePointerFrom(int fromX, int fromY, int x, int y);
  // Two left presses of 40 ms, 80 ms apart, where the pointer is.
  void DoubleClick();
  // Presses the left button at `from`, moves to `to`, and lets go; `from`
  // is over an X11 window (which holds the pointer until it is let go).
  // Returns where X11 saw the press and the release, on its root.
  struct Dragged {
    platform::POINT pressed;
    platform::POINT released;
  };
  Dragged Drag(platform::POINT from, platform::POINT to);

  // --- pixels ---
  // The whole desktop as the compositor shows it; also kept as a PNG file
  // in the screenshots folder beside the test executable, named after the
  // session and `shot`.
  platform::Image Screenshot(const std::string& shot);
  // The `area` of the desktop as the compositor shows it, taken at once and
  // kept nowhere: GNOME's own screenshot service, KWin's, or KWin's outputs.
  // GNOME's is a PNG file the caller reads when it likes (ReadArea): taking
  // one is quick, reading it is not. `taken`: when the compositor was asked,
  // and when it answered.
  struct AreaShot {
    platform::Image image{0, 0};
    std::filesystem::path png;  // GNOME's, not read yet
    platform::RECT crop{};      // of GNOME's, what was asked for (none: all of it)
    std::chrono::steady_clock::time_point asked;
    std::chrono::steady_clock::time_point answered;
  };
  // `area` is in the compositor's global coordinates; the picture is in
  // device pixels (on KWin's outputs, those of the monitor at the area's
  // top-left corner).
  AreaShot ShootArea(const platform::RECT& area);
  // The shot's picture: read from its file the first time.
  const platform::Image& ReadArea(AreaShot& shot);

  // --- windows ---
  // A maximized native Wayland window in kNativeColour, on the monitor the
  // compositor picks for it; returns once a screenshot shows it at (x, y).
  void OpenNativeWindow(int x, int y);
  // The same in `colours[0]`: its process, to which each SIGUSR1 turns it to
  // the next colour and SIGTERM closes it. A `band` is not maximized: as
  // wide as the monitor and half as high, where the compositor places it.
  pid_t OpenNativeWindow(int x, int y, const std::vector<platform::Colour>& colours,
                         bool band = false);
  // A plain override-redirect X11 window of the test's own.
  WindowId OpenX11Window(int x, int y, int width, int height, platform::Colour colour);
  // A managed X11 window of the test's own process, of WM_CLASS `name`
  // (instance and class), as a program that passes for another shows.
  WindowId OpenX11Client(int x, int y, const std::string& name);
  // The managed X11 window whose WM_CLASS class is `name`, once it is shown;
  // 0 if none comes.
  WindowId WaitForX11Client(const std::string& name);
  // The client area's top-left corner, X root coordinates.
  platform::POINT X11Position(WindowId window);
  // Whether the X11 window is there and mapped.
  bool X11Shows(WindowId window);
  // Where XQueryPointer says the pointer is.
  platform::POINT X11Pointer();
  // The pixel values of the X11 window `window` in the `size` x `size`
  // square centred at `centre` of it, as X has them now: at once, where a
  // screenshot takes a while. Empty when X gives none.
  std::vector<unsigned long> X11Pixels(WindowId window, platform::POINT centre, int size);
  // Makes the monitor at `index` (from the left) X11's primary one: GNOME's
  // own primary (mutter gives XWayland that one), KWin's through RandR.
  void SetX11Primary(int index);
  // Sets Xft.dpi in X11's resource database by hand, as xrdb does; 0
  // takes it out.
  void SetXftDpi(int dpi);
  // The Xft.dpi X11's resource database holds; 0 for none.
  int XftDpi();
  // X11's resource database, as xrdb leaves it on the root window.
  std::string Resources();

  // --- the session bus ---
  sd_bus* Bus() const { return bus_; }
  bool NameHasOwner(const std::string& name);
  // The unique names on the bus of the process `pid`.
  std::vector<std::string> NamesOf(pid_t pid);
  // GNOME: turns the extension on or off, as the Extensions tool does.
  void SetExtensionEnabled(bool enabled);

 private:
  struct X;
  struct KwinInput;
  void Start(const SessionOptions& options, const std::string& share);
  // Starts the session's script and waits for its environment.
  void Launch(const std::vector<std::string>& argv, const std::string& share);
  // KWin's compositing as it says: "gl2", "qpainter", ...
  std::string KwinCompositing();
  // KWin's outputs on an X server of their own: their windows side by side.
  void ArrangeOutputWindows();
  // Ends the session's processes and leaves its folder.
  void EndSessionProcesses();
  // Ends the session and everything in it; also after a failed start.
  void Stop();
  void ReadEnvironment();
  void LeaveGnomeOverview();
  void StartRemoteDesktop();
  // GNOME's settings daemon's X settings; returns once Xft.dpi is set.
  void StartXSettings();
  // The compositor's configuration in the session's home, read when it
  // starts: GNOME's monitors, KWin 6's outputs and how it scales X11
  // programs.
  void WriteScaleSettings(const SessionOptions& options);
  // By `dx`, `dy` units of mutter's motion (MotionUnit).
  void GnomeRelativeMove(double dx, double dy);
  // Device pixels a unit of mutter's relative motion covers on `monitor`:
  // its scale in the physical layout (units of the user interface), else 1.
  double MotionUnit(std::size_t monitor) const;
  // The monitor holding the global position (x, y); else the first.
  std::size_t MonitorAt(int x, int y) const;
  platform::Image GnomeScreenshot(const std::filesystem::path& png);
  platform::Image KwinScreenshot(const std::filesystem::path& png);
  // KWin's ScreenShot2: the whole workspace, or `area` of it.
  platform::Image KwinCapture(const std::optional<platform::RECT>& area);
  platform::Image OutputsScreenshot(const std::filesystem::path& png);
  void Button(bool down);
  // Returns once XWayland sees the pointer move over an X11 window at (x, y).
  void AwaitPointerInXWayland(int x, int y);

  std::string name_;
  Compositor compositor_;
  std::filesystem::path folder_;
  std::vector<Monitor> monitors_;
  std::vector<platform::RECT> globalAreas_;
  double rootPerGlobal_ = 1;
  // GNOME's global pixels to a unit of its user interface, which its
  // screenshot service counts in: the largest scale in its physical layout.
  int gnomeUiScale_ = 1;
  int width_ = 0;  // of the whole desktop, global coordinates
  int height_ = 0;
  Child session_;
  int lifeline_ = -1;  // the session's scripts end it when this closes
  std::vector<std::string> environment_;
  sd_bus* bus_ = nullptr;
  std::unique_ptr<X> x_;
  std::unique_ptr<KwinInput> kwinInput_;
  std::string remoteDesktop_;    // GNOME: the RemoteDesktop session's object path
  bool screenshotName_ = false;  // GNOME: the bus name its screenshot service serves
  int areaShots_ = 0;
  std::vector<Child> clients_;
};

}  // namespace tobbelin::test::wayland
