// The pointer's position from the compositor, for a program under XWayland,
// where X11 sees the pointer only while it is over an X11 window. Helpers
// tell it on the session bus: on GNOME Shell the program's extension, which
// the program asks to watch for it; on KDE Plasma a KWin script that the
// program loads while it runs. Both push each new position when the pointer
// moves, the next only once the program has answered the last; an extension
// of an older version, which cannot watch, is asked once a tick. Nothing here waits for the bus:
// the event loop polls the bus's socket beside the X connection, questions
// go out asynchronously, and the newest answer is used.
#pragma once

#include <poll.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/base/win_types.h"
#include "platform/x11/pointer_answers.h"

// sd-bus's own types, declared as its header does.
struct sd_bus;
struct sd_bus_message;

namespace platform::x11 {

struct SdBusLibrary;

class CompositorPointer {
 public:
  // Connects to the session bus and starts looking for a helper; nullptr
  // when there is no session bus or no library to reach it.
  static std::unique_ptr<CompositorPointer> Connect();
  // Unloads the KWin script.
  ~CompositorPointer();
  CompositorPointer(const CompositorPointer&) = delete;
  CompositorPointer& operator=(const CompositorPointer&) = delete;

  // For the event loop's poll: the bus's socket and what to wait for on it
  // (fd -1 once the bus is gone). Lowers `timeoutMs` (-1 for none) to when
  // the bus needs attention.
  pollfd PollEntry(int& timeoutMs) const;
  // After the poll: handles what came, if `revents` says something did or
  // the bus's own deadline has passed.
  void Dispatch(short revents);
  // The pointer in root coordinates as a helper last told it; none while no
  // helper answers. Also sends the next question, or answers the last push
  // so that the next one may come.
  std::optional<POINT> Position();
  // The bus went away (its daemon ended, say): nothing more comes from it.
  bool Lost() const { return connection_ == nullptr; }

 private:
  friend struct BusCallbacks;  // calls the handlers below

  CompositorPointer(const SdBusLibrary& bus, sd_bus* connection);
  // What comes from the bus; true when the message is dealt with.
  bool OnOwnerChanged(sd_bus_message* message);
  bool OnGnomeOwner(sd_bus_message* reply);
  bool OnWatching(sd_bus_message* reply);
  bool OnAnswer(sd_bus_message* reply);
  bool OnKwinOwner(sd_bus_message* reply);
  bool OnScriptLoaded(sd_bus_message* reply);
  bool OnScriptChecked(sd_bus_message* reply);
  bool OnCall(sd_bus_message* message);
  // Asks the GNOME extension to push to us from now on.
  void WatchGnome();
  void LoadKwinScript();
  // Asks KWin now and then whether the script still runs; it may have been
  // unloaded by someone else.
  void CheckKwinScript(PointerAnswers::Clock::time_point now);
  void Ask(PointerAnswers::Clock::time_point now);
  void AnswerPush();
  void RemoveScriptFile();
  // Sends what is queued, waiting 200 ms at most.
  void Flush();
  void Close();

  const SdBusLibrary& bus_;
  sd_bus* connection_;
  PointerAnswers answers_;
  sd_bus_message* push_ = nullptr;  // the KWin script's last push, not yet answered
  std::string scriptFile_;          // written for KWin to read; removed once it has
  std::string scriptName_;          // loaded under this name
  bool gnomePushes_ = false;        // the extension watches for us
  bool scriptLoaded_ = false;
  bool checkingScript_ = false;
  PointerAnswers::Clock::time_point scriptCheckedAt_;
};

}  // namespace platform::x11
