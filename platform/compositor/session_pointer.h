// The pointer's position from the compositor, for a program under XWayland,
// where X11 sees the pointer only while it is over an X11 window. Helpers
// tell it on the session bus: on GNOME Shell the program's extension, which
// the program asks to watch for it; on KDE Plasma a KWin script that the
// program loads while it runs. Both push each new position when the pointer
// moves, the next only once the program has answered the last. Pushes are
// taken only from the helper the program registered with (its unique name on
// the bus), and only numbers that can be a position. Nothing here waits for
// the bus: the event loop polls the bus's socket beside the X connection,
// calls go out asynchronously, and each turn of the loop handles a bounded
// number of messages.
#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/win_types.h"
#include "platform/gnome_offer/extension_guide.h"
#include "platform/compositor/pointer_push.h"

// sd-bus's own types, declared as its header does.
struct sd_bus;
struct sd_bus_message;

namespace platform::x11 {

struct SdBusLibrary;

class CompositorPointer {
 public:
  using Clock = std::chrono::steady_clock;
  // The most messages handled in one turn of the event loop: a flood on the
  // bus never holds up a tick or the X events.
  static constexpr int kMessagesPerTurn = 64;

  // Connects to the session bus and starts looking for a helper; nullptr
  // when there is no session bus or no library to reach it. `say` tells the
  // user one line (under GNOME, when the extension does not run).
  static std::unique_ptr<CompositorPointer> Connect(std::function<void(const std::string&)> say);
  // Unloads the KWin script.
  ~CompositorPointer();
  CompositorPointer(const CompositorPointer&) = delete;
  CompositorPointer& operator=(const CompositorPointer&) = delete;

  // For the event loop's poll: the bus's socket and what to wait for on it
  // (fd -1 once the bus is gone). Lowers `timeoutMs` (-1 for none) to when
  // the bus needs attention, or a push is to be answered (AnswerPace).
  pollfd PollEntry(int& timeoutMs, std::optional<Clock::time_point> nextTick) const;
  // After the poll: handles what came, if `revents` says something did or
  // the bus's own deadline has passed; answers a push when its time has
  // come.
  void Dispatch(short revents, std::optional<Clock::time_point> nextTick);
  // The pointer as a helper last pushed it, in the compositor's
  // coordinates, and whether it came since the last question; none while no
  // helper pushes.
  struct Told {
    Push push;
    bool fresh = false;
  };
  std::optional<Told> Position();
  // The bus went away (its daemon ended, say): nothing more comes from it.
  bool Lost() const { return connection_ == nullptr; }

 private:
  friend struct BusCallbacks;  // calls the handlers below

  CompositorPointer(const SdBusLibrary& bus, sd_bus* connection,
                    std::function<void(const std::string&)> say);
  // What comes from the bus; true when the message is dealt with.
  bool OnOwnerChanged(sd_bus_message* message);
  bool OnGnomeOwner(sd_bus_message* reply);
  bool OnWatching(sd_bus_message* reply);
  bool OnKwinOwner(sd_bus_message* reply);
  bool OnScriptLoaded(sd_bus_message* reply);
  bool OnScriptChecked(sd_bus_message* reply);
  bool OnCall(sd_bus_message* message);
  // Asks the GNOME extension to push to us from now on.
  void WatchGnome();
  void GnomeGone();
  void LoadKwinScript();
  // Asks KWin now and then whether the script still runs; it may have been
  // unloaded by someone else.
  void CheckKwinScript(Clock::time_point now);
  void AnswerPush();
  // Answers the push held, if its time has come.
  void AnswerPushIfDue(std::optional<Clock::time_point> nextTick);
  void RemoveScriptFile();
  // Sends what is queued, waiting 200 ms at most.
  void Flush();
  void Close();

  const SdBusLibrary& bus_;
  sd_bus* connection_;
  bool moreToRead_ = false;     // the last turn left messages unhandled
  std::optional<Push> pushed_;  // the newest position a helper pushed
  bool fresh_ = false;          // not yet asked for
  bool fromKwin_ = false;
  sd_bus_message* push_ = nullptr;  // a helper's last push, not yet answered
  AnswerPace pace_;
  // The helpers' unique names on the bus: pushes come only from these.
  std::string gnomeOwner_;    // the extension's connection
  std::string kwinOwner_;     // KWin's, which runs the script
  bool gnomePushes_ = false;  // the extension watches for us
  WatchRetry watchRetry_;     // it refused: asked again later
  ExtensionGuide guide_;
  std::string scriptFile_;  // written for KWin to read; removed once it has
  std::string scriptName_;  // loaded under this name
  bool scriptLoaded_ = false;
  bool checkingScript_ = false;
  Clock::time_point scriptCheckedAt_;
};

}  // namespace platform::x11
