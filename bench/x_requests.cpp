/*
 * Counts the X requests sent by one process's connections, by request name, using the RECORD
 * extension, with X-Resource 1.2 telling which process owns each client. Two connections are
 * opened: control_ creates and disables the recording context and asks X-Resource about clients,
 * while data_ carries the recorded stream. That stream reaches Intercept only while Pump processes
 * replies. Start clears the tallies, enables recording and waits for the start-of-data record.
 * Stop pumps one last time, disables recording and waits for the end-of-data record. Requests from
 * any client are intercepted, but only those whose id base belongs to the process are counted.
 */
#include "bench/x_requests.h"

#include <X11/extensions/XRes.h>
#include <poll.h>

#include <cstdlib>

namespace bench {

namespace {

// The core requests a drawing, polling or window-managing client may send.
const std::map<int, std::string>& CoreNames() {
  // Built once on first use. Any core opcode not listed here is labelled "core N" by Name.
  static const std::map<int, std::string> names = {
      {1, "CreateWindow"},
      {2, "ChangeWindowAttributes"},
      {3, "GetWindowAttributes"},
      {8, "MapWindow"},
      {12, "ConfigureWindow"},
      {15, "QueryTree"},
      {16, "InternAtom"},
      {18, "ChangeProperty"},
      {20, "GetProperty"},
      {25, "SendEvent"},
      {26, "GrabPointer"},
      {27, "UngrabPointer"},
      {38, "QueryPointer"},
      {40, "TranslateCoordinates"},
      {43, "GetInputFocus"},
      {53, "CreatePixmap"},
      {54, "FreePixmap"},
      {55, "CreateGC"},
      {56, "ChangeGC"},
      {59, "SetClipRectangles"},
      {60, "FreeGC"},
      {61, "ClearArea"},
      {62, "CopyArea"},
      {64, "PolyPoint"},
      {65, "PolyLine"},
      {66, "PolySegment"},
      {67, "PolyRectangle"},
      {68, "PolyArc"},
      {69, "FillPoly"},
      {70, "PolyFillRectangle"},
      {71, "PolyFillArc"},
      {72, "PutImage"},
      {73, "GetImage"},
      {84, "AllocColor"},
  };
  return names;
}

}  // namespace

XRequestCounter::XRequestCounter(const char* displayName, pid_t process) : process_(process) {
  control_ = XOpenDisplay(displayName);
  data_ = XOpenDisplay(displayName);
  int major = 0;
  int minor = 0;
  int resEvent = 0;
  int resError = 0;
  // If a display or either extension is missing, or X-Resource is 1.x below 1.2, the constructor
  // returns before any context is created.
  if (control_ == nullptr || data_ == nullptr || !XRecordQueryVersion(control_, &major, &minor) ||
      !XResQueryExtension(control_, &resEvent, &resError) ||
      !XResQueryVersion(control_, &major, &minor) || (major == 1 && minor < 2)) {
    return;
  }
  int count = 0;
  char** names = XListExtensions(control_, &count);
  for (int i = 0; i < count; ++i) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    // Maps each extension's major opcode to its name, so that Name can label requests from 128
    // upward.
    if (XQueryExtension(control_, names[i], &opcode, &event, &error))
      extensions_[opcode] = names[i];
  }
  XFreeExtensionList(names);

  XRecordRange* range = XRecordAllocRange();
  // Covers every core opcode, plus extension majors 128 to 255 with any minor.
  range->core_requests = {1, 127};
  range->ext_requests = {{128, 255}, {0, 65535}};
  // Every connection, those made later too; the process's are picked out.
  XRecordClientSpec clients = XRecordAllClients;
  context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
  XFree(range);
  // Makes sure the server has the context before data_ enables it.
  XSync(control_, False);
}

XRequestCounter::~XRequestCounter() {
  // Stops a recording that is still running, so the context can be freed.
  if (counting_) Stop();
  if (context_ != 0) XRecordFreeContext(control_, context_);
  if (data_ != nullptr) XCloseDisplay(data_);
  if (control_ != nullptr) XCloseDisplay(control_);
}

void XRequestCounter::Start() {
  tallies_.clear();
  begun_ = false;
  ended_ = false;
  counting_ = true;
  // The asynchronous enable returns at once, and records arrive only as data_ is pumped. started_
  // is therefore taken only after start-of-data has been seen.
  XRecordEnableContextAsync(data_, context_, &XRequestCounter::Intercept,
                            reinterpret_cast<XPointer>(this));
  PumpUntil(begun_);
  started_ = std::chrono::system_clock::now();
}

void XRequestCounter::Pump() {
  XRecordProcessReplies(data_);
}

void XRequestCounter::Stop() {
  Pump();
  stopped_ = std::chrono::system_clock::now();
  // The disable is sent on control_ because data_ is occupied by the recording. XSync sends it,
  // and then data_ is pumped until end-of-data arrives.
  XRecordDisableContext(control_, context_);
  XSync(control_, False);
  PumpUntil(ended_);
  counting_ = false;
}

long XRequestCounter::Count(const std::string& name) const {
  const auto it = tallies_.find(name);
  return it == tallies_.end() ? 0 : it->second.requests;
}

void XRequestCounter::PumpUntil(const bool& flag) {
  // Gives up after 500 rounds of up to 10 ms each, about 5 s, and leaves the flag false.
  for (int i = 0; i < 500 && !flag; ++i) {
    Pump();
    if (flag) break;
    pollfd wait{ConnectionNumber(data_), POLLIN, 0};
    poll(&wait, 1, 10);
  }
}

bool XRequestCounter::Ours(XID idBase) {
  const auto known = ours_.find(idBase);
  if (known != ours_.end()) return known->second;
  // The answer is cached per id base, whether true or false, so each client is asked about only
  // once. It is true if any returned pid equals process_.
  XResClientIdSpec wanted{idBase, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  bool ours = false;
  if (XResQueryClientIds(control_, 1, &wanted, &count, &ids) == Success) {
    for (long i = 0; i < count; ++i) ours = ours || XResGetClientPid(&ids[i]) == process_;
    XResClientIdsDestroy(count, ids);
  }
  return ours_[idBase] = ours;
}

std::string XRequestCounter::Name(int major, int minor) const {
  if (major < 128) {
    const auto it = CoreNames().find(major);
    return it != CoreNames().end() ? it->second : "core " + std::to_string(major);
  }
  const auto it = extensions_.find(major);
  // An extension request's name includes its minor opcode, as in "XInputExtension 40".
  return (it != extensions_.end() ? it->second : "extension " + std::to_string(major)) + " " +
         std::to_string(minor);
}

void XRequestCounter::Intercept(XPointer self, XRecordInterceptData* data) {
  auto& counter = *reinterpret_cast<XRequestCounter*>(self);
  if (data->category == XRecordStartOfData) {
    counter.begun_ = true;
  } else if (data->category == XRecordEndOfData) {
    counter.ended_ = true;
  } else if (data->category == XRecordFromClient && counter.begun_ && data->data_len > 0 &&
             counter.Ours(data->id_base)) {
    Tally& tally = counter.tallies_[counter.Name(data->data[0], data->data[1])];
    ++tally.requests;
    // data_len counts 4-byte units.
    tally.bytes += static_cast<long>(data->data_len) * 4;
  }
  XRecordFreeData(data);
}

}  // namespace bench
