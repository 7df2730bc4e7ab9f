#include "platform/compositor/outputs.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

// Generated from wayland-protocols' xdg-output-unstable-v1.xml at build time.
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::compositor {

namespace {

using Clock = std::chrono::steady_clock;

struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* area = nullptr;
  CompositorOutput facts{};
  bool modeKnown = false;
  bool areaKnown = false;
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

void OutputGeometry(void* /*data*/, wl_output* /*output*/, std::int32_t /*x*/, std::int32_t /*y*/,
                    std::int32_t /*physicalWidth*/, std::int32_t /*physicalHeight*/,
                    std::int32_t /*subpixel*/, const char* /*make*/, const char* /*model*/,
                    std::int32_t /*transform*/) {}

void OutputMode(void* data, wl_output* /*output*/, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t /*refresh*/) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* o = static_cast<Output*>(data);
  o->facts.mode = {width, height};
  o->modeKnown = true;
}

void OutputDone(void* /*data*/, wl_output* /*output*/) {}

void OutputScale(void* data, wl_output* /*output*/, std::int32_t factor) {
  static_cast<Output*>(data)->facts.scale = factor;
}

void OutputText(void* /*data*/, wl_output* /*output*/, const char* /*text*/) {}

void AreaPosition(void* data, zxdg_output_v1* /*area*/, std::int32_t x, std::int32_t y) {
  RECT& r = static_cast<Output*>(data)->facts.logical;
  r = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
}

void AreaSize(void* data, zxdg_output_v1* /*area*/, std::int32_t width, std::int32_t height) {
  auto* o = static_cast<Output*>(data);
  o->facts.logical.right = o->facts.logical.left + width;
  o->facts.logical.bottom = o->facts.logical.top + height;
  o->areaKnown = true;
}

void AreaDone(void* /*data*/, zxdg_output_v1* /*area*/) {}

void AreaText(void* /*data*/, zxdg_output_v1* /*area*/, const char* /*text*/) {}

constexpr wl_output_listener kOutputListener{OutputGeometry, OutputMode, OutputDone,
                                             OutputScale,    OutputText, OutputText};
constexpr zxdg_output_v1_listener kAreaListener{AreaPosition, AreaSize, AreaDone, AreaText,
                                                AreaText};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  auto* question = static_cast<Question*>(data);
  const std::string_view named(interface);
  // Version 2 has the scale; the first version of xdg_output, the area.
  if (named == wl_output_interface.name && version >= 2) {
    auto o = std::make_unique<Output>();
    o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(o->output, &kOutputListener, o.get());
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

// Waits until the compositor has answered everything asked so far, or
// `end` has come; false then, or when the connection fails. A round trip of
// libwayland's own would wait for as long as the compositor takes.
bool RoundTrip(wl_display* display, Clock::time_point end) {
  bool synced = false;
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &kSyncListener, &synced);
  while (!synced) {
    if (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) break;
      continue;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      break;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    pollfd wait{wl_display_get_fd(display), POLLIN, 0};
    const int ready = left > 0 ? ::poll(&wait, 1, static_cast<int>(left)) : 0;
    if (ready <= 0) {
      wl_display_cancel_read(display);
      if (ready < 0 && errno == EINTR) continue;
      break;
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) break;
  }
  wl_callback_destroy(sync);
  return synced;
}

std::optional<std::vector<CompositorOutput>> Ask(wl_display* display, Clock::time_point end) {
  Question question;
  question.registry = wl_display_get_registry(display);
  wl_registry_add_listener(question.registry, &kRegistryListener, &question);
  if (!RoundTrip(display, end) || question.manager == nullptr || question.outputs.empty()) {
    return std::nullopt;
  }
  for (const auto& o : question.outputs) {
    o->area = zxdg_output_manager_v1_get_xdg_output(question.manager, o->output);
    zxdg_output_v1_add_listener(o->area, &kAreaListener, o.get());
  }
  // Each output tells its mode, scale and area as soon as it is bound.
  if (!RoundTrip(display, end)) return std::nullopt;
  std::vector<CompositorOutput> outputs;
  for (const auto& o : question.outputs) {
    if (!o->modeKnown || !o->areaKnown) return std::nullopt;
    outputs.push_back(o->facts);
  }
  return outputs;
}

}  // namespace

std::optional<std::vector<CompositorOutput>> AskCompositorOutputs(
    std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  // By name, never WAYLAND_SOCKET: a socket handed to the process is not
  // the program's to use up.
  const char* name = std::getenv("WAYLAND_DISPLAY");  // NOLINT(concurrency-mt-unsafe)
  if (name == nullptr || *name == '\0') return std::nullopt;
  wl_display* display = wl_display_connect(name);
  if (display == nullptr) return std::nullopt;
  std::optional<std::vector<CompositorOutput>> outputs = Ask(display, end);
  wl_display_disconnect(display);
  return outputs;
}

}  // namespace platform::compositor
