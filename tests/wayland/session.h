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

struct Monitor {
  int width;
  int height;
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
};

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

  // --- input, in the compositor's coordinates ---
  void MovePointer(int x, int y);
  // One motion to (x, y) from (fromX, fromY), where the pointer is: the
  // compositor sees a single move, as from a mouse.
  void MovePointerFrom(int fromX, int fromY, int x, int y);
  // Two left presses of 40 ms, 80 ms apart, where the pointer is.
  void DoubleClick();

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
    std::chrono::steady_clock::time_point asked;
    std::chrono::steady_clock::time_point answered;
  };
  AreaShot ShootArea(const platform::RECT& area);
  // The shot's picture: read from its file the first time.
  const platform::Image& ReadArea(AreaShot& shot);

  // --- windows ---
  // A maximized native Wayland window in kNativeColour, on the monitor the
  // compositor picks for it; returns once a screenshot shows it at (x, y).
  void OpenNativeWindow(int x, int y);
  // The same in `colours[0]`: its process, to which each SIGUSR1 turns it to
  // the next colour and SIGTERM closes it.
  pid_t OpenNativeWindow(int x, int y, const std::vector<platform::Colour>& colours);
  // A plain override-redirect X11 window of the test's own.
  WindowId OpenX11Window(int x, int y, int width, int height, platform::Colour colour);
  // The managed X11 window whose WM_CLASS class is `name`, once it is shown;
  // 0 if none comes.
  WindowId WaitForX11Client(const std::string& name);
  // The client area's top-left corner, X root coordinates.
  platform::POINT X11Position(WindowId window);
  // Where XQueryPointer says the pointer is.
  platform::POINT X11Pointer();
  // The pixel values of the X11 window `window` in the `size` x `size`
  // square centred at `centre` of it, as X has them now: at once, where a
  // screenshot takes a while. Empty when X gives none.
  std::vector<unsigned long> X11Pixels(WindowId window, platform::POINT centre, int size);
  // Makes the monitor at `index` (from the left) X11's primary one: GNOME's
  // own primary (mutter gives XWayland that one), KWin's through RandR.
  void SetX11Primary(int index);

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
  void GnomeRelativeMove(double dx, double dy);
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
  int width_ = 0;  // of the whole desktop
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
