// A numbered record of the calls a program makes, with their arguments, for
// tests: the Windows calls (as their observer) and whatever else the headless
// system records here (the form runtime's calls of the system, the drawing
// calls). A call may be made to fail by its name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/calls/windows_call.h"

namespace platform::headless {

struct Call {
  int seq = 0;  // 1, 2, 3, ... in the order made
  std::string name;
  std::vector<std::string> args;
  // "SetWindowPos(65537, -1, 0, 0, 0, 0, 19)"
  std::string Text() const;
};

// How an injected fault makes a call fail.
enum class Fault {
  Unreachable,  // the call cannot be made: it raises a Failure
  Reports,      // the call is made but reports failure and does nothing
};

class CallRecorder final : public CallObserver {
 public:
  void InjectFault(const std::string& callName, Fault fault) { faults_[callName] = fault; }
  void ClearFaults() { faults_.clear(); }
  // Off: calls are not recorded (for benchmarks); faults still apply.
  void SetRecording(bool on) { recording_ = on; }

  // Records a call of the window system; true when an injected fault says
  // it reports failure, and raises Failure when the fault makes it
  // unreachable. What a Windows call asks of the system is part of that
  // call: neither recorded nor failed on its own.
  bool Record(const std::string& name, std::vector<std::string> args);

  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<Call> CallsNamed(const std::string& name) const;
  // The position in Calls() of the first call of that name, or -1.
  int IndexOf(const std::string& name) const;
  void ClearCalls() { calls_.clear(); }

  // --- CallObserver ---
  bool Refuses(const WindowsCall& call) override;
  void Done() override { inWindowsCall_ = false; }

 private:
  bool Add(const std::string& name, std::vector<std::string> args);

  std::map<std::string, Fault> faults_;
  std::vector<Call> calls_;
  bool recording_ = true;
  bool inWindowsCall_ = false;
};

}  // namespace platform::headless
