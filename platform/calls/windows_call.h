// One of the Windows calls the program makes by name, as the window system
// receives it (device pixels), for whoever watches the calls: the headless
// system records them and makes them fail on request. Nothing is watched in
// the executable.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {

enum class CallId : std::uint8_t {
  kSetWindowPos,
  kGetWindowRect,
  kGetCursorPos,
  kSetWindowRgn,
  kReleaseCapture,
  kSendMessageA,
  kCreateRectRgn,
  kCombineRgn,
  kDeleteObject,
  kGetPrivateProfileStringA,
  kWritePrivateProfileStringA,
  kGetLongPathNameA,
};

// The call's Windows name: "SetWindowPos".
const char* NameOf(CallId id);

// A text argument (nullptr: none given) and a pointer argument the call
// writes to; every other argument is a number.
struct TextArg {
  const char* value = nullptr;
};
struct PointerArg {
  const void* value = nullptr;
};
using CallArg = std::variant<std::intmax_t, TextArg, PointerArg>;

struct WindowsCall {
  CallId id;
  std::vector<CallArg> args;

  // Each argument as a call prints it: a number, a quoted text, "&" for a
  // pointer given, "null" for none.
  std::vector<std::string> ArgTexts() const;
};

// Watches the Windows calls; may make one fail.
class CallObserver {
 public:
  virtual ~CallObserver() = default;
  // The call is about to be carried out. True: it reports failure and does
  // nothing; it may also raise Failure (the call cannot be made at all).
  virtual bool Refuses(const WindowsCall& call) = 0;
  // The call is over, carried out or not: what the window system was asked
  // meanwhile was part of it.
  virtual void Done() = 0;
};

}  // namespace platform
