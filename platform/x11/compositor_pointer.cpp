#include "platform/x11/compositor_pointer.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "platform/x11/kwin_script.h"
#include "platform/x11/sd_bus_library.h"

namespace assets {
// compositor/kwin_pointer.js, built in.
std::span<const std::uint8_t> KwinPointerScript();
}  // namespace assets

namespace platform::x11 {

namespace {

using Clock = CompositorPointer::Clock;

// Names under tobbelin.invalid, reversed: a domain no one else can own.
constexpr const char* kPath = "/invalid/tobbelin/Pointer";
constexpr const char* kGnomeName = "invalid.tobbelin.Pointer";  // the extension
constexpr const char* kGnomeInterface = "invalid.tobbelin.Pointer";
constexpr const char* kSinkInterface = "invalid.tobbelin.PointerSink";  // ours, for KWin
constexpr const char* kKwinName = "org.kde.KWin";
constexpr const char* kDbusName = "org.freedesktop.DBus";
constexpr const char* kDbusPath = "/org/freedesktop/DBus";

constexpr std::uint64_t kCallTimeoutUs = 2'000'000;
constexpr auto kScriptCheckPeriod = std::chrono::seconds(2);

std::uint64_t MonotonicMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// Where KWin reads the script from: the user's runtime folder, else /tmp.
std::string ScriptFilePath() {
  const std::string name = "kwin-" + std::to_string(::getpid()) + ".js";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
  if (runtime != nullptr && *runtime == '/') return std::string(runtime) + "/tobbelin-" + name;
  return "/tmp/tobbelin-" + std::to_string(::getuid()) + "-" + name;
}

// A new file only the user may read: one left by a dead process of the same
// id goes first, one that is not ours stops it.
bool WriteNewFile(const std::string& path, const std::string& text) {
  static_cast<void>(::unlink(path.c_str()));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  if (done == text.size() && closed) return true;
  static_cast<void>(::unlink(path.c_str()));
  return false;
}

}  // namespace

// sd-bus's callbacks, each handing the message to one of the handlers.
struct BusCallbacks {
  template <bool (CompositorPointer::*handler)(sd_bus_message*)>
  static int To(sd_bus_message* message, void* self, sd_bus_error* /*error*/) {
    return (static_cast<CompositorPointer*>(self)->*handler)(message) ? 1 : 0;
  }
};

std::unique_ptr<CompositorPointer> CompositorPointer::Connect(
    std::function<void(const std::string&)> say) {
  const SdBusLibrary* bus = LoadSdBus();
  if (bus == nullptr) return nullptr;
  sd_bus* connection = nullptr;
  // Connects without waiting: the greeting goes out with the first messages.
  if (bus->open_user(&connection) < 0) return nullptr;
  return std::unique_ptr<CompositorPointer>(
      new CompositorPointer(*bus, connection, std::move(say)));
}

CompositorPointer::CompositorPointer(const SdBusLibrary& bus, sd_bus* connection,
                                     std::function<void(const std::string&)> say)
    : bus_(bus), connection_(connection), guide_(bus, connection, std::move(say)) {
  bus_.set_method_call_timeout(connection_, kCallTimeoutUs);
  // GNOME: the extension's name, now and whenever it comes or goes.
  const std::string match = std::string("type='signal',sender='") + kDbusName + "',path='" +
                            kDbusPath + "',interface='" + kDbusName +
                            "',member='NameOwnerChanged',arg0='" + kGnomeName + "'";
  bus_.add_match_async(connection_, nullptr, match.c_str(),
                       BusCallbacks::To<&CompositorPointer::OnOwnerChanged>, nullptr, this);
  bus_.call_method_async(connection_, nullptr, kDbusName, kDbusPath, kDbusName, "GetNameOwner",
                         BusCallbacks::To<&CompositorPointer::OnGnomeOwner>, this, "s", kGnomeName);
  // KDE: where the KWin script pushes to; the script is loaded once KWin is
  // known to be there.
  bus_.add_object(connection_, nullptr, kPath, BusCallbacks::To<&CompositorPointer::OnCall>, this);
  bus_.call_method_async(connection_, nullptr, kDbusName, kDbusPath, kDbusName, "GetNameOwner",
                         BusCallbacks::To<&CompositorPointer::OnKwinOwner>, this, "s", kKwinName);
}

CompositorPointer::~CompositorPointer() {
  if (connection_ != nullptr) {
    // Also while it is being loaded: KWin handles the calls in order.
    if (!scriptName_.empty()) {
      bus_.call_method_async(connection_, nullptr, kKwinName, "/Scripting",
                             "org.kde.kwin.Scripting", "unloadScript", nullptr, nullptr, "s",
                             scriptName_.c_str());
    }
    Flush();
    Close();
  }
  RemoveScriptFile();
}

void CompositorPointer::Close() {
  // A push left unanswered fails for KWin when we leave the bus.
  if (push_ != nullptr) bus_.message_unref(push_);
  push_ = nullptr;
  // Pending calls go with the connection; their callbacks never run.
  bus_.close_unref(connection_);
  connection_ = nullptr;
  pushed_.reset();
}

void CompositorPointer::Flush() {
  const auto end = Clock::now() + std::chrono::milliseconds(200);
  std::uint64_t queued = 0;
  while (bus_.get_n_queued_write(connection_, &queued) >= 0 && queued > 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return;
    pollfd wait{bus_.get_fd(connection_), static_cast<short>(bus_.get_events(connection_)), 0};
    ::poll(&wait, 1, static_cast<int>(left));
    if (bus_.process(connection_, nullptr) < 0) return;
  }
}

// --- the event loop ---

pollfd CompositorPointer::PollEntry(int& timeoutMs,
                                    std::optional<Clock::time_point> nextTick) const {
  if (connection_ == nullptr) return {-1, 0, 0};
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
  if (bus_.get_timeout(connection_, &deadline) >= 0 && deadline != UINT64_MAX) {
    const std::uint64_t now = MonotonicMicroseconds();
    lower(static_cast<int>(deadline <= now ? 0 : (deadline - now + 999) / 1000));
  }
  const int events = bus_.get_events(connection_);
  return {bus_.get_fd(connection_), static_cast<short>(events < 0 ? POLLIN : events), 0};
}

void CompositorPointer::Dispatch(short revents, std::optional<Clock::time_point> nextTick) {
  if (connection_ == nullptr) return;
  AnswerPushIfDue(nextTick);
  if (revents == 0 && !moreToRead_) {
    std::uint64_t deadline = 0;
    if (bus_.get_timeout(connection_, &deadline) < 0 || deadline > MonotonicMicroseconds()) return;
  }
  // A bounded number of messages, however many came: the rest wait for the
  // next turn of the loop, after the timers and X's events.
  int processed = 0;
  int handled = 0;
  while (handled < kMessagesPerTurn && (processed = bus_.process(connection_, nullptr)) > 0) {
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

std::optional<CompositorPointer::Told> CompositorPointer::Position() {
  if (connection_ == nullptr) return std::nullopt;
  const auto now = Clock::now();
  if (!gnomeOwner_.empty() && !gnomePushes_ && watchRetry_.Due(now)) WatchGnome();
  CheckKwinScript(now);
  guide_.Tick(now, !gnomeOwner_.empty());
  if (!pushed_) return std::nullopt;
  const Told told{*pushed_, fresh_};
  fresh_ = false;
  return told;
}

// --- GNOME: the extension, pushing once asked to watch ---

bool CompositorPointer::OnOwnerChanged(sd_bus_message* message) {
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (bus_.message_read(message, "sss", &name, &before, &after) < 0) return false;
  GnomeGone();
  if (after != nullptr && *after != '\0') {
    gnomeOwner_ = after;
    WatchGnome();
  }
  return false;
}

bool CompositorPointer::OnGnomeOwner(sd_bus_message* reply) {
  const char* owner = nullptr;
  if (bus_.message_is_method_error(reply, nullptr) == 0 &&
      bus_.message_read(reply, "s", &owner) >= 0 && owner != nullptr && gnomeOwner_.empty()) {
    gnomeOwner_ = owner;
    WatchGnome();
  }
  return false;
}

void CompositorPointer::GnomeGone() {
  // What it pushed last is no longer where the pointer is.
  if (gnomePushes_) pushed_.reset();
  gnomePushes_ = false;
  gnomeOwner_.clear();
  watchRetry_.Reset();
}

void CompositorPointer::WatchGnome() {
  bus_.call_method_async(connection_, nullptr, gnomeOwner_.c_str(), kPath, kGnomeInterface, "Watch",
                         BusCallbacks::To<&CompositorPointer::OnWatching>, this, "");
}

bool CompositorPointer::OnWatching(sd_bus_message* reply) {
  // The answer of an extension that has gone since counts for nothing.
  const char* sender = bus_.message_get_sender(reply);
  if (sender == nullptr || gnomeOwner_ != sender) return false;
  if (bus_.message_is_method_error(reply, nullptr) == 0) {
    // Its first push is on its way.
    gnomePushes_ = true;
    watchRetry_.Reset();
    return false;
  }
  // It watches only for a program whose window the Shell knows, which may
  // take a moment after the start: asked again a little later.
  watchRetry_.Refused(Clock::now());
  return false;
}

// --- KDE: a KWin script of ours, pushing ---

bool CompositorPointer::OnKwinOwner(sd_bus_message* reply) {
  const char* owner = nullptr;
  if (bus_.message_is_method_error(reply, nullptr) == 0 &&
      bus_.message_read(reply, "s", &owner) >= 0 && owner != nullptr) {
    kwinOwner_ = owner;
    LoadKwinScript();
  }
  return false;
}

void CompositorPointer::LoadKwinScript() {
  // Replies come only once the bus has greeted us: the unique name is known.
  const char* unique = nullptr;
  if (bus_.get_unique_name(connection_, &unique) < 0 || unique == nullptr) return;
  const std::span<const std::uint8_t> body = assets::KwinPointerScript();
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  const std::string name = KwinScriptName(unique);
  const std::string file = ScriptFilePath();
  if (!WriteNewFile(file, KwinScript(text, unique, name, ::getpid()))) return;
  scriptFile_ = file;
  scriptName_ = name;
  bus_.call_method_async(connection_, nullptr, kKwinName, "/Scripting", "org.kde.kwin.Scripting",
                         "loadScript", BusCallbacks::To<&CompositorPointer::OnScriptLoaded>, this,
                         "ss", scriptFile_.c_str(), scriptName_.c_str());
}

bool CompositorPointer::OnScriptLoaded(sd_bus_message* reply) {
  std::int32_t id = -1;
  if (bus_.message_is_method_error(reply, nullptr) != 0 || bus_.message_read(reply, "i", &id) < 0 ||
      id < 0) {
    RemoveScriptFile();
    return false;
  }
  scriptLoaded_ = true;
  scriptCheckedAt_ = Clock::now();
  bus_.call_method_async(connection_, nullptr, kKwinName, "/Scripting", "org.kde.kwin.Scripting",
                         "start", nullptr, nullptr, "");
  return false;
}

void CompositorPointer::CheckKwinScript(Clock::time_point now) {
  if (!scriptLoaded_ || checkingScript_ || now - scriptCheckedAt_ < kScriptCheckPeriod) return;
  scriptCheckedAt_ = now;
  checkingScript_ = bus_.call_method_async(connection_, nullptr, kKwinName, "/Scripting",
                                           "org.kde.kwin.Scripting", "isScriptLoaded",
                                           BusCallbacks::To<&CompositorPointer::OnScriptChecked>,
                                           this, "s", scriptName_.c_str()) >= 0;
}

bool CompositorPointer::OnScriptChecked(sd_bus_message* reply) {
  checkingScript_ = false;
  int loaded = 0;
  if (bus_.message_is_method_error(reply, nullptr) == 0 &&
      bus_.message_read(reply, "b", &loaded) >= 0 && loaded != 0) {
    return false;
  }
  // Gone: what it pushed last is no longer where the pointer is. Load it
  // again; until it pushes, X11 tells.
  scriptLoaded_ = false;
  pushed_.reset();
  LoadKwinScript();
  return false;
}

bool CompositorPointer::OnCall(sd_bus_message* message) {
  const SdBusLibrary& bus = bus_;
  if (bus.message_is_method_call(message, kSinkInterface, "Update") <= 0) return false;
  // Only from a helper we registered with: the extension we asked to watch,
  // or KWin, which runs the script we loaded. Who owns those names is not
  // checked (any program of the user may take one while its owner is
  // away): what an owner can tell is a position, checked below to be one,
  // and all it moves are the eyes.
  const char* sender = bus.message_get_sender(message);
  const bool fromHelper =
      sender != nullptr && ((!gnomeOwner_.empty() && gnomeOwner_ == sender) ||
                            (!kwinOwner_.empty() && !scriptName_.empty() && kwinOwner_ == sender));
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
  RemoveScriptFile();  // it runs: KWin has read it
  // Answered when its time comes (AnswerPace): the helper sends no more
  // until then. One that pushed again before that is answered now.
  AnswerPush();
  push_ = bus.message_ref(message);
  return true;
}

void CompositorPointer::AnswerPushIfDue(std::optional<Clock::time_point> nextTick) {
  if (push_ == nullptr || Clock::now() < pace_.AnswerAt(nextTick)) return;
  AnswerPush();
  pace_.Answered(nextTick);
}

void CompositorPointer::AnswerPush() {
  if (push_ == nullptr) return;
  bus_.reply_method_return(push_, "b", 1);
  bus_.message_unref(push_);
  push_ = nullptr;
}

void CompositorPointer::RemoveScriptFile() {
  if (scriptFile_.empty()) return;
  static_cast<void>(::unlink(scriptFile_.c_str()));
  scriptFile_.clear();
}

}  // namespace platform::x11
