// The window system for Windows: the form runtime's windows are popup
// windows whose picture is kept in an off-screen bitmap and painted from it.
// The Windows calls the program makes by name come here as the table's
// primitives (a topmost window without activation, a move by ReleaseCapture
// and WM_NCLBUTTONDOWN, a shape made a region). The program is aware of each monitor's dpi
// (tobbelin.manifest): everything here is in the monitors' own pixels, and
// a window that goes to a monitor of another dpi is rebuilt for it.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/window_system.h"
#include "platform/win32/settings_files.h"
#include "platform/win32/surface.h"

namespace platform::win32 {

class Win32System final : public WindowSystem {
 public:
  Win32System();
  ~Win32System() override;
  Win32System(const Win32System&) = delete;
  Win32System& operator=(const Win32System&) = delete;

  // --- application object and screen ---
  bool PreviousInstance() override;
  std::string AppFolder() override;
  std::string AppExeName() override;
  int ScreenWidthPixels() override;
  std::vector<RECT> Monitors() override;
  DeviceScale Scale(Hwnd window) override;
  SettingsFiles& Files() override { return files_; }
  // Windows' own paths are the program's.
  std::optional<std::string> LongPath(const std::string& path) override;

  // --- windows (window.cpp) ---
  Hwnd CreateFormWindow(const WindowDesign& design) override;
  bool IsWindow(Hwnd window) override;
  void MoveFormWindow(Hwnd window, int x, int y) override;
  POINT FormWindowPosition(Hwnd window) override;
  SIZE WindowSize(Hwnd window) override;
  void ResizeFormWindow(Hwnd window, int width, int height) override;
  void SetWindowShape(Hwnd window, const Region* shape) override;
  void MakeTopmost(Hwnd window, bool activate) override;
  void ShowFormWindow(Hwnd window) override;
  void PresentImage(Hwnd window, const Image& image, const RECT& changed) override;

  // --- the message loop (message_loop.cpp) ---
  void StartTimer(Hwnd window, int timerId, int intervalMs) override;
  void SetEventSink(EventSink* sink) override { sink_ = sink; }
  int RunMessageLoop() override;
  void Quit(int exitCode) override;
  void TellNotStored(const std::string& settingsFile) override;

  // --- the pointer (pointer.cpp) ---
  POINT PointerPosition() override;
  void ReleasePointer() override;
  void BeginMove(Hwnd window) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Hands one event to the sink unless the program has ended.
  template <class Event>
  void Deliver(Event&& event);
  HWND Window(Hwnd window) const;
  void DestroyAllWindows();
  // The executable's full path, from the module itself.
  std::string ModulePath() const;

  // The window class of that name, registered on first use.
  ATOM WindowClass(const std::string& name);

  WindowsSettingsFiles files_;
  HINSTANCE instance_;
  std::map<std::string, ATOM> classes_;
  EventSink* sink_ = nullptr;
  bool quitting_ = false;
  HANDLE instanceMutex_ = nullptr;
  bool previousInstanceKnown_ = false;
  bool previousInstance_ = false;
  // What the user is told once the windows are gone; empty: nothing.
  std::string notStored_;
  // Every live window, with its picture once it has one.
  std::map<HWND, std::unique_ptr<Surface>> windows_;
  // The dpi of the monitor each window is on, as Windows last said.
  std::map<HWND, unsigned> dpis_;
};

}  // namespace platform::win32
