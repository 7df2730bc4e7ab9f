#include "platform/compositor/outputs.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/compositor/output_report.h"

// Generated from wayland-protocols' xdg-output-unstable-v1.xml at build time.
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::compositor {

namespace {

using Clock = std::chrono::steady_clock;

struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* area = nullptr;
  OutputReport report;
};

struct Question {
  wl_registry* registry = nullptr;
  zxdg_output_manager_v1* manager = nullptr;
  // Listeners hold their addresses: each output stays where it was made.
  std::vector<std::unique_ptr<Output>> outputs;

  ~Question() {
    for (const auto& o : outputs) {
      if (o->area != nullptr) zxdg_output_v1_destroy(o->area);
      wl_output_destroy(o->output);
    }
    if (manager != nullptr) zxdg_output_manager_v1_destroy(manager);
    if (registry != nullptr) wl_registry_destroy(registry);
  }
};

// --- what the compositor tells ---

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  auto* question = static_cast<Question*>(data);
  const std::string_view named(interface);
  // Version 2 has the scale; the first version of xdg_output, the area.
  if (named == wl_output_interface.name && version >= 2) {
    auto o = std::make_unique<Output>();
    o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(o->output, &kOutputReportListener, &o->report);
    question->outputs.push_back(std::move(o));
  } else if (named == zxdg_output_manager_v1_interface.name && question->manager == nullptr) {
    question->manager = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 1));
  }
}

void GlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};

void Synced(void* data, wl_callback* /*callback*/, std::uint32_t /*serial*/) {
  *static_cast<bool*>(data) = true;
}

constexpr wl_callback_listener kSyncListener{Synced};

// A socket connected to the compositor WAYLAND_DISPLAY names (a path, or
// a name in XDG_RUNTIME_DIR); -1 when there is none.
int ConnectByName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");  // NOLINT(concurrency-mt-unsafe)
  if (name == nullptr || *name == '\0') return -1;
  std::string path = name;
  if (!path.starts_with('/')) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
    if (runtime == nullptr || *runtime != '/') return -1;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return -1;
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// The question in two rounds: the globals, then each output's area; each
// round ends with a sync, and the answer is in when the second one's comes.
struct OutputsQuestion::Connection {
  wl_display* display = nullptr;
  // Its proxies go before the display.
  std::unique_ptr<Question> question = std::make_unique<Question>();
  wl_callback* sync = nullptr;
  bool synced = false;
  bool areasAsked = false;
  std::vector<CompositorOutput> outputs;

  ~Connection() {
    if (sync != nullptr) wl_callback_destroy(sync);
    question.reset();
    if (display != nullptr) wl_display_disconnect(display);
  }

  void Sync() {
    if (sync != nullptr) wl_callback_destroy(sync);
    synced = false;
    sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &kSyncListener, &synced);
  }
};

OutputsQuestion::OutputsQuestion(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

OutputsQuestion::~OutputsQuestion() = default;

std::unique_ptr<OutputsQuestion> OutputsQuestion::Ask() {
  // A connection of its own, by the display's name: never WAYLAND_SOCKET,
  // a socket handed to the process that is not the program's to use up,
  // close or take from the environment, as wl_display_connect would even
  // when given the name.
  const int fd = ConnectByName();
  if (fd < 0) return nullptr;
  auto c = std::make_unique<Connection>();
  c->display = wl_display_connect_to_fd(fd);
  if (c->display == nullptr) {
    ::close(fd);
    return nullptr;
  }
  c->question->registry = wl_display_get_registry(c->display);
  wl_registry_add_listener(c->question->registry, &kRegistryListener, c->question.get());
  c->Sync();
  // A fresh socket takes these few bytes at once.
  if (wl_display_flush(c->display) < 0) return nullptr;
  return std::unique_ptr<OutputsQuestion>(new OutputsQuestion(std::move(c)));
}

int OutputsQuestion::Fd() const {
  return wl_display_get_fd(connection_->display);
}

const std::vector<CompositorOutput>& OutputsQuestion::Outputs() const {
  return connection_->outputs;
}

OutputsQuestion::State OutputsQuestion::Read() {
  Connection& c = *connection_;
  wl_display* display = c.display;
  if (wl_display_prepare_read(display) == 0) {
    // Only what is there: the caller polled, or calls again later.
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0) {
      if (wl_display_read_events(display) < 0) return State::Failed;
    } else {
      wl_display_cancel_read(display);
    }
  }
  if (wl_display_dispatch_pending(display) < 0) return State::Failed;
  if (!c.synced) return State::Waiting;
  Question& q = *c.question;
  if (!c.areasAsked) {
    if (q.manager == nullptr || q.outputs.empty()) return State::Failed;
    for (const auto& o : q.outputs) {
      o->area = zxdg_output_manager_v1_get_xdg_output(q.manager, o->output);
      zxdg_output_v1_add_listener(o->area, &kAreaReportListener, &o->report);
    }
    // Each output tells its mode, scale and area as soon as it is bound.
    c.areasAsked = true;
    c.Sync();
    if (wl_display_flush(display) < 0 && errno != EAGAIN) return State::Failed;
    return State::Waiting;
  }
  c.outputs.clear();
  for (const auto& o : q.outputs) {
    if (!o->report.Known()) return State::Failed;
    c.outputs.push_back(o->report.facts);
  }
  return State::Answered;
}

OutputsAsker::OutputsAsker(Clock::duration lasts, Clock::duration firstWait,
                           Clock::duration longestWait)
    : lasts_(lasts), firstWait_(firstWait), longestWait_(longestWait), wait_(firstWait) {}

void OutputsAsker::Ask(Clock::time_point now) {
  wait_ = firstWait_;
  Start(now);
}

void OutputsAsker::Start(Clock::time_point now) {
  nextTry_.reset();
  question_ = OutputsQuestion::Ask();
  questionEnds_ = now + lasts_;
  if (!question_) TryLater(now);
}

void OutputsAsker::TryLater(Clock::time_point now) {
  question_.reset();
  nextTry_ = now + wait_;
  wait_ = std::min(wait_ * 2, longestWait_);
}

int OutputsAsker::Fd() const {
  return question_ ? question_->Fd() : -1;
}

std::optional<OutputsAsker::Clock::time_point> OutputsAsker::Due() const {
  if (question_) return questionEnds_;
  return nextTry_;
}

bool OutputsAsker::Tick(bool readable, Clock::time_point now) {
  if (question_ && readable) {
    switch (question_->Read()) {
      case OutputsQuestion::State::Answered:
        outputs_ = question_->Outputs();
        question_.reset();
        wait_ = firstWait_;
        return true;
      case OutputsQuestion::State::Failed:
        TryLater(now);
        return false;
      case OutputsQuestion::State::Waiting:
        break;
    }
  }
  if (question_ && now >= questionEnds_) {
    TryLater(now);
  } else if (!question_ && nextTry_ && now >= *nextTry_) {
    Start(now);  // the wait grows until an answer comes
  }
  return false;
}

bool OutputsAsker::WaitUntil(Clock::time_point end) {
  while (question_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd wait{question_->Fd(), POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return false;
    if (Tick(ready > 0, Clock::now())) return true;
  }
  return false;
}

std::optional<std::vector<CompositorOutput>> AskCompositorOutputs(
    std::chrono::milliseconds deadline) {
  const auto now = Clock::now();
  OutputsAsker asker(deadline);
  asker.Ask(now);
  asker.WaitUntil(now + deadline);
  return asker.Outputs();
}

}  // namespace platform::compositor
