#include "platform/compositor/session_pointer.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/compositor/gnome/extension_client.h"
#include "platform/compositor/kwin/script_loader.h"
#include "platform/compositor/sd_bus_library.h"

namespace platform::compositor {

namespace {

constexpr const char* kSinkInterface = "invalid.tobbelin.PointerSink";  // ours, for the helpers

constexpr std::uint64_t kCallTimeoutUs = 2'000'000;

std::uint64_t MonotonicMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

class BusPointer final : public SessionPointer {
 public:
  BusPointer(const SdBusLibrary& bus, sd_bus* connection);
  ~BusPointer() override;
  BusPointer(const BusPointer&) = delete;
  BusPointer& operator=(const BusPointer&) = delete;

  pollfd PollEntry(int& timeoutMs, std::optional<Clock::time_point> nextTick) override;
  void Dispatch(short revents, std::optional<Clock::time_point> nextTick) override;
  std::optional<Told> Position() override;
  bool Lost() const override { return session_.connection == nullptr; }
  const SessionBus& Bus() const override { return session_; }
  bool GnomeExtensionThere() const override { return gnome_.There(); }
  void Attach(std::unique_ptr<BusUser> user) override { users_.push_back(std::move(user)); }

 private:
  // A helper's push; true when the message is dealt with.
  bool OnCall(sd_bus_message* message);
  void Forget() { pushed_.reset(); }
  std::array<BusHelper*, 2> Helpers() { return {&gnome_, &kwin_}; }
  void AnswerPush();
  // Answers the push held, if its time has come.
  void AnswerPushIfDue(std::optional<Clock::time_point> nextTick);
  // Sends what is queued, waiting 200 ms at most.
  void Flush();
  void Close();

  const SdBusLibrary& bus_;
  SessionBus session_;              // connection nullptr once closed
  bool moreToRead_ = false;         // the last turn left messages unhandled
  std::optional<Push> pushed_;      // the newest position a helper pushed
  bool fresh_ = false;              // not yet asked for
  sd_bus_message* push_ = nullptr;  // a helper's last push, not yet answered
  AnswerPace pace_;
  GnomeExtensionClient gnome_;
  KwinScriptLoader kwin_;
  std::vector<BusUser*> helpersAndUsers_;
  std::vector<std::unique_ptr<BusUser>> users_;
};

BusPointer::BusPointer(const SdBusLibrary& bus, sd_bus* connection)
    : bus_(bus),
      session_{bus, connection},
      gnome_(bus, connection, [this] { Forget(); }),
      kwin_(bus, connection, [this] { Forget(); }) {
  bus_.set_method_call_timeout(connection, kCallTimeoutUs);
  gnome_.Start();
  // Where the helpers push to (the KWin script; the extension once asked to
  // watch).
  bus_.add_object(connection, nullptr, kPointerPath, BusHandler<BusPointer, &BusPointer::OnCall>,
                  this);
  kwin_.Start();
}

BusPointer::~BusPointer() {
  if (session_.connection != nullptr) {
    for (BusHelper* helper : Helpers()) helper->Leave();
    Flush();
    Close();
  }
}

void BusPointer::Close() {
  // A push left unanswered fails for KWin when we leave the bus.
  if (push_ != nullptr) bus_.message_unref(push_);
  push_ = nullptr;
  // Pending calls go with the connection; their callbacks never run.
  bus_.close_unref(session_.connection);
  session_.connection = nullptr;
  pushed_.reset();
}

void BusPointer::Flush() {
  sd_bus* connection = session_.connection;
  const auto end = Clock::now() + std::chrono::milliseconds(200);
  std::uint64_t queued = 0;
  while (bus_.get_n_queued_write(connection, &queued) >= 0 && queued > 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return;
    pollfd wait{bus_.get_fd(connection), static_cast<short>(bus_.get_events(connection)), 0};
    ::poll(&wait, 1, static_cast<int>(left));
    if (bus_.process(connection, nullptr) < 0) return;
  }
}

// --- the event loop ---

pollfd BusPointer::PollEntry(int& timeoutMs, std::optional<Clock::time_point> nextTick) {
  sd_bus* connection = session_.connection;
  if (connection == nullptr) return {-1, 0, 0};
  const auto lower = [&](int wait) {
    if (timeoutMs < 0 || wait < timeoutMs) timeoutMs = std::max(wait, 0);
  };
  if (moreToRead_) lower(0);
  if (push_ != nullptr) {
    const Clock::time_point at = pace_.AnswerAt(nextTick);
    const Clock::time_point now = Clock::now();
    lower(at <= now
              ? 0
              : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(at - now).count()));
  }
  std::uint64_t deadline = 0;
  if (bus_.get_timeout(connection, &deadline) >= 0 && deadline != UINT64_MAX) {
    const std::uint64_t now = MonotonicMicroseconds();
    lower(static_cast<int>(deadline <= now ? 0 : (deadline - now + 999) / 1000));
  }
  const int events = bus_.get_events(connection);
  return {bus_.get_fd(connection), static_cast<short>(events < 0 ? POLLIN : events), 0};
}

void BusPointer::Dispatch(short revents, std::optional<Clock::time_point> nextTick) {
  if (session_.connection == nullptr) return;
  AnswerPushIfDue(nextTick);
  if (revents == 0 && !moreToRead_) {
    std::uint64_t deadline = 0;
    if (bus_.get_timeout(session_.connection, &deadline) < 0 ||
        deadline > MonotonicMicroseconds()) {
      return;
    }
  }
  // A bounded number of messages, however many came: the rest wait for the
  // next turn of the loop, after the timers and X's events.
  int processed = 0;
  int handled = 0;
  while (handled < kMessagesPerTurn &&
         (processed = bus_.process(session_.connection, nullptr)) > 0) {
    ++handled;
  }
  moreToRead_ = handled == kMessagesPerTurn;
  // The bus is gone (its daemon ended, say): back to what X11 sees.
  if (processed < 0) {
    Close();
    return;
  }
  AnswerPushIfDue(nextTick);  // a push that just came may be answered at once
}

std::optional<PointerSource::Told> BusPointer::Position() {
  if (session_.connection == nullptr) return std::nullopt;
  const auto now = Clock::now();
  for (BusHelper* helper : Helpers()) helper->Tick(now);
  for (const std::unique_ptr<BusUser>& user : users_) user->Tick(now);
  if (!pushed_) return std::nullopt;
  const Told told{*pushed_, fresh_};
  fresh_ = false;
  return told;
}

// --- the helpers' pushes ---

bool BusPointer::OnCall(sd_bus_message* message) {
  const SdBusLibrary& bus = bus_;
  if (bus.message_is_method_call(message, kSinkInterface, "Update") <= 0) return false;
  // Only from a helper we registered with: the extension we asked to watch,
  // or KWin, which runs the script we loaded. Who owns those names is not
  // checked (any program of the user may take one while its owner is
  // away): what an owner can tell is a position, checked below to be one,
  // and all it moves are the eyes.
  const char* sender = bus.message_get_sender(message);
  const auto helpers = Helpers();
  const bool fromHelper = sender != nullptr && std::ranges::any_of(helpers, [&](BusHelper* helper) {
                            return helper->Sends(sender);
                          });
  if (!fromHelper) {
    bus.reply_method_errorf(message, "org.freedesktop.DBus.Error.AccessDenied",
                            "Update is taken only from the helper that was asked");
    return true;
  }
  // The position comes first, then the size of the compositor's global
  // space it counts in: four ints or four doubles (fractional positions).
  // An older helper sends the position alone. What follows is left for
  // later.
  const std::string_view signature = bus.message_get_signature(message, 1);
  std::optional<Push> at;
  if (signature.starts_with("iiii")) {
    std::int32_t v[4] = {};
    if (bus.message_read(message, "iiii", &v[0], &v[1], &v[2], &v[3]) >= 0) {
      at = CheckedPush(v[0], v[1], v[2], v[3]);
    }
  } else if (signature.starts_with("dddd")) {
    double v[4] = {};
    if (bus.message_read(message, "dddd", &v[0], &v[1], &v[2], &v[3]) >= 0) {
      at = CheckedPush(v[0], v[1], v[2], v[3]);
    }
  } else if (signature.starts_with("ii")) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (bus.message_read(message, "ii", &x, &y) >= 0) at = CheckedPush(x, y);
  } else if (signature.starts_with("dd")) {
    double x = 0;
    double y = 0;
    if (bus.message_read(message, "dd", &x, &y) >= 0) at = CheckedPush(x, y);
  }
  if (!at) {
    bus.reply_method_errorf(message, "org.freedesktop.DBus.Error.InvalidArgs",
                            "Update takes a position on the screen and the screen's size: "
                            "(iiii) or (dddd)");
    return true;
  }
  pushed_ = at;
  fresh_ = true;
  for (BusHelper* helper : helpers) helper->Pushed();
  // Answered when its time comes (AnswerPace): the helper sends no more
  // until then. One that pushed again before that is answered now.
  AnswerPush();
  push_ = bus.message_ref(message);
  return true;
}

void BusPointer::AnswerPushIfDue(std::optional<Clock::time_point> nextTick) {
  if (push_ == nullptr || Clock::now() < pace_.AnswerAt(nextTick)) return;
  AnswerPush();
  pace_.Answered(nextTick);
}

void BusPointer::AnswerPush() {
  if (push_ == nullptr) return;
  bus_.reply_method_return(push_, "b", 1);
  bus_.message_unref(push_);
  push_ = nullptr;
}

}  // namespace

std::unique_ptr<SessionPointer> SessionPointer::Connect() {
  const SdBusLibrary* bus = LoadSdBus();
  if (bus == nullptr) return nullptr;
  sd_bus* connection = nullptr;
  // Connects without waiting: the greeting goes out with the first messages.
  if (bus->open_user(&connection) < 0) return nullptr;
  return std::make_unique<BusPointer>(*bus, connection);
}

}  // namespace platform::compositor
