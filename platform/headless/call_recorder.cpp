/*
 * Keeps the numbered list of calls and the faults by call name. Add gives each recorded call its
 * number and then looks up its fault; Record and Refuses both go through Add. Refuses sets a flag
 * that the header's Done clears, and Record skips every call made while it is set.
 */
#include "platform/headless/call_recorder.h"

#include <algorithm>
#include <iterator>

#include "platform/base/failure.h"

namespace platform::headless {

std::string Call::Text() const {
  std::string text = name;
  text += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    text += args[i];
  }
  text += ')';
  return text;
}

bool CallRecorder::Add(const std::string& name, std::vector<std::string> args) {
  // The number is the list's size plus one, so it is always the call's index plus one, even after
  // ClearCalls. With recording off nothing is stored, but the fault below is still looked up.
  if (recording_) calls_.push_back({static_cast<int>(calls_.size()) + 1, name, std::move(args)});
  const auto fault = faults_.find(name);
  if (fault == faults_.end()) return false;
  // An Unreachable fault raises a Failure; a Reports fault makes Add return true.
  if (fault->second == Fault::Unreachable) Fail(Failure::Kind::Unreachable, name + " unreachable");
  return true;
}

bool CallRecorder::Record(const std::string& name, std::vector<std::string> args) {
  // A call made between Refuses and Done is part of that Windows call: it returns false and is
  // neither recorded nor failed.
  if (inWindowsCall_) return false;
  return Add(name, std::move(args));
}

bool CallRecorder::Refuses(const WindowsCall& call) {
  inWindowsCall_ = true;
  return Add(NameOf(call.id), call.ArgTexts());
}

std::vector<Call> CallRecorder::CallsNamed(const std::string& name) const {
  std::vector<Call> named;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(named),
               [&](const Call& c) { return c.name == name; });
  return named;
}

int CallRecorder::IndexOf(const std::string& name) const {
  const auto it =
      std::find_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; });
  // An index, not a seq: the third call made is at index 2, with seq 3.
  return it == calls_.end() ? -1 : static_cast<int>(it - calls_.begin());
}

}  // namespace platform::headless
