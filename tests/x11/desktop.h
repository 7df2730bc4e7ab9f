// A desktop of its own for one test: an Xvfb server on a display number it
// picks itself, optionally split into monitors, with a window manager of the
// test's choice (openbox unless told otherwise) and a plain green background.
// The test drives the pointer through XTest and reads windows, their shapes,
// the stacking order, the focus and the screen's pixels.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/drawing/image.h"
#include "tests/fixture/child.h"
#include "tests/fixture/wait.h"
#include "tests/fixture/xtest_pointer.h"
#include "tests/fixture/xvfb.h"
#include "tests/x11/window_manager.h"

namespace tobbelin::test::x11 {

using namespace std::chrono_literals;

// X ids as Xlib has them; Xlib's own headers stay out of the tests (their
// macros clash with GoogleTest's names).
using WindowId = unsigned long;

enum class ShapeKind { Bounding, Input };

struct MonitorLayout {
  int x;
  int y;
  int width;
  int height;
  bool primary;
};

struct DesktopOptions {
  int width = 1920;
  int height = 1080;
  std::vector<MonitorLayout> monitors;  // empty: the screen is one monitor
  WindowManager manager = WindowManager::Openbox;
  std::vector<std::string> serverArguments = {};  // for Xvfb besides the screen's
};

inline constexpr platform::Colour kDesktopColour = platform::Rgb(0, 255, 0);

class Desktop {
 public:
  explicit Desktop(const DesktopOptions& options = {});
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  const std::string& DisplayName() const { return displayName_; }
  // What the desktop's clients get to reach it.
  std::vector<std::string> ClientEnvironment() const { return {"DISPLAY=" + displayName_}; }
  WindowId root() const;
  WindowManager manager() const { return manager_; }
  // A folder the desktop's programs may write in (the window manager's home).
  const std::filesystem::path& folder() const { return folder_; }
  // Splits the screen into these monitors anew while it runs, as plugging,
  // unplugging and rearranging monitors does (RandR's monitors).
  void ChangeMonitors(const std::vector<MonitorLayout>& monitors);
  // Gives the screen a new size while it runs, with xrandr, as a change of
  // resolution does: Xvfb's one output gets a mode of that size. Xvfb can
  // only go as large as the screen it was started with.
  void ResizeScreen(int width, int height);
  // Merges X resources ("Xft.dpi: 192") into the root window's database with
  // xrdb, as a desktop does at login. Raises std::runtime_error when xrdb
  // fails.
  void LoadResources(const std::string& resources) const;

  // --- input, root coordinates ---
  void MovePointer(int x, int y);
  void Press(int button);
  void Release(int button);
  // Press, hold 50 ms, release.
  void Click(int button);
  // Two left presses of 40 ms, 80 ms apart, as a quick hand makes them,
  // spaced by the server. Raises std::runtime_error when they still came
  // farther apart by its clock than a double-click's (a server starved of
  // the processor): the program rightly sees two clicks then. Returns how
  // far apart they came, in milliseconds.
  unsigned long DoubleClick();
  // Pressed at (x, y), moved in `steps` even steps 20 ms apart, released.
  void Drag(int x, int y, int dx, int dy, int steps = 20);
  // From (x, y) by (dx, dy) in `steps` even steps 20 ms apart.
  void Glide(int x, int y, int dx, int dy, int steps);

  // --- what the window manager knows ---
  // Managed top-level windows (_NET_CLIENT_LIST) whose WM_CLASS class is `name`.
  std::vector<WindowId> ClientsOfClass(const std::string& name) const;
  // The programs' top-level windows of that class: the managed ones, or
  // with no window manager the root's children.
  std::vector<WindowId> WindowsOfClass(const std::string& name) const;
  // _NET_CLIENT_LIST_STACKING: bottom first, topmost last.
  std::vector<WindowId> Stacking() const;
  std::vector<long> Longs(WindowId window, const char* property) const;
  bool HasAtom(WindowId window, const char* property, const char* atom) const;
  // The class part of WM_CLASS, empty if none.
  std::string ClassOf(WindowId window) const;
  // The client area's top-left corner, root coordinates.
  platform::POINT Position(WindowId window) const;
  // The window's own rectangle, and that of the root's child it lies in
  // (its frame, if a window manager gave it one), borders included; root
  // coordinates.
  platform::RECT Rectangle(WindowId window) const;
  platform::RECT OuterRectangle(WindowId window) const;
  bool Viewable(WindowId window) const;

  // --- shapes and pixels ---
  // A window's shape (what is drawn, or what takes clicks) as a picture of its client
  // area: 1 where it is in, 0 where not.
  platform::Image Shape(WindowId window, ShapeKind kind) const;
  // The screen's pixels in the rectangle; pixels off the screen read as
  // 0xFFFFFFFF.
  platform::Image Screenshot(int x, int y, int width, int height) const;
  platform::Colour PixelAt(int x, int y) const;
  // The topmost mapped child of the root at (x, y), described for a
  // failure's message.
  std::string TopWindowAt(int x, int y) const;
  // A plain window of the test's own, mapped and raised.
  WindowId OpenWindow(int x, int y, int width, int height, platform::Colour colour,
                      bool overrideRedirect);

  // Destroys a window from outside, as a misbehaving tool may.
  void Close(WindowId window);
  // Asks the window manager to close a window (_NET_CLOSE_WINDOW), as a
  // pager or a close button does.
  void AskToClose(WindowId window);
  // Asks the window manager to show a window full screen
  // (_NET_WM_STATE_FULLSCREEN), as a video player or a game does.
  void AskFullscreen(WindowId window);
  // Puts a window on top of its siblings, as a program may where no window
  // manager does.
  void Raise(WindowId window);
  // Asks for a top-level window to go elsewhere, as another program may.
  void MoveWindow(WindowId window, int x, int y);
  // Returns once the window manager has handled everything that happened
  // before the call, and what that handling itself set off.
  void SyncWindowManager();
  // Returns once the window manager has answered a probe without anything
  // changing meanwhile: no top-level window made, moved, restacked, mapped
  // or unmapped, and the active window, the client list, its stacking and
  // the current workspace as they were. For checks that nothing changed after an action. Raises
  // std::runtime_error when it does not settle within 10 s.
  void WaitUntilQuiet();
  // The window that has the focus (_NET_ACTIVE_WINDOW), 0 for none.
  WindowId ActiveWindow() const;
  // The window the keyboard's input goes to, as the server has it.
  WindowId KeyboardFocus() const;
  // Gives it the keyboard, as a program may where no window manager does.
  void SetKeyboardFocus(WindowId window);
  // Shows another workspace (0 is the first). False if the window manager
  // did not switch.
  bool SwitchToWorkspace(int index);
  // Follows where a window stands from now on, through its frame if it has
  // one, for LastPosition.
  void FollowWindow(WindowId window);
  // Where the followed window's client area stood last, root coordinates;
  // also once the window is gone.
  platform::POINT LastPosition();
  // Counts the top-level windows created from now on, by anyone.
  void WatchNewWindows();
  int NewWindows();

  // While grabbed, the server handles this connection's requests alone;
  // everyone else's wait.
  void GrabServer();
  void UngrabServer();
  // True when nobody holds the pointer: no grab, not even a press's own.
  bool PointerFree();

  // Starts `next` in place of the running window manager, as its --replace
  // does (through the manager's selection, WM_S0), and returns once it
  // manages windows.
  void ReplaceWindowManager(WindowManager next);
  // Ends the window manager and what it started at once, as a crash does.
  void KillWindowManager();
  // Holds the window manager still (SIGSTOP to all it started), as a busy
  // machine does, or lets it go on.
  void HoldWindowManager(bool still);
  // Starts a window manager where none runs; returns once it manages windows.
  void StartWindowManager(WindowManager manager);

  // Switches the desktop's compositor off or on while it runs, as a user or
  // a game does: picom ended and started again, xfwm4's compositing setting
  // changed, KWin's compositing suspended and resumed over its session bus.
  // Returns once the compositor says it is so.
  void SetCompositing(bool on);

  // Ends the X server under everyone's feet.
  void StopServer();
  // False once the server was stopped.
  bool Alive() const;

  // For a desktop without a window manager: a plain one of the test's own.
  // It drops the first `dropped` map requests, as one that is still starting
  // does, then maps windows as asked; it carries out configure requests as
  // asked, each `slowness` after the one before.
  void RunSimpleWindowManager(int dropped,
                              std::chrono::milliseconds slowness = std::chrono::milliseconds(0));
  // Top-level windows (children of the root) whose WM_CLASS class is `name`.
  std::vector<WindowId> TopLevelsOfClass(const std::string& name) const;

 private:
  struct Connection;
  void StartServer(const DesktopOptions& options);
  void StartWindowManager();
  void StartPrograms(WindowManager manager, bool replace);
  // Runs a command on the session bus the window manager was given; what it
  // wrote. Raises std::runtime_error when it fails.
  std::string OnManagersBus(const std::vector<std::string>& argv) const;
  // What the window manager's programs wrote, for a failure's message.
  std::string ManagerLogs() const;
  void WaitUntilManaging(const std::string& name, bool announced);
  // Runs i3-msg with `command`; true when i3 carried it out.
  bool I3Obeys(const std::vector<std::string>& command) const;
  // Returns once i3 has finished starting. Raises std::runtime_error when it
  // does not within 20 s.
  void WaitUntilI3Answers();
  void PaintBackground();
  void WaitUntilPainted();
  void TearDown();
  void SetMonitors(const std::vector<MonitorLayout>& monitors);
  unsigned long Intern(const char* name) const;
  // Sends the window manager a request about `window` (a client message to
  // the root, as pagers and programs do) and waits until the server has it.
  void AskTheManager(WindowId window, const char* message, std::array<long, 5> data);

  std::filesystem::path folder_;
  WindowManager manager_;
  std::unique_ptr<Xvfb> server_;
  std::unique_ptr<XTestPointer> pointer_;
  std::vector<Child> windowManager_;
  std::set<pid_t> managing_;  // those of windowManager_ that manage windows
  int logs_ = 0;              // the manager programs' logs so far, manager-N.log
  std::string displayName_;
  std::unique_ptr<Connection> x_;
  std::thread fakeManager_;
  std::atomic<bool> stopFakeManager_{false};
};

}  // namespace tobbelin::test::x11
