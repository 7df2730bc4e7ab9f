/*
 * Follows the pointer across a Wayland compositor's outputs through cursor capture sessions,
 * without ever asking for a frame. Connect opens the connection and asks for the registry and a
 * first sync. The globals then arrive through Dispatch, which binds outputs, the xdg_output
 * manager, both capture managers and the first seat into the shared State. While the seat has a
 * pointer, each output gets a pointer cursor session, whose events set which output holds the
 * pointer and its last global position. Position turns that into a push over the outputs reported
 * so far, and the event loop calls PollEntry and then Dispatch, in pairs.
 */
#include "platform/compositor/cursor_capture/cursor_capture.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/compositor/cursor_capture/cursor_place.h"
#include "platform/compositor/output_report.h"

// Generated at build time from the protocols' descriptions.
#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::compositor {

namespace {

// One wl_output and all that is made for it; `state` lets its listeners reach the shared State,
// and `name` is the registry's name, matched when the global is removed.
struct Output {
  CursorCapture::State* state = nullptr;
  std::uint32_t name = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* area = nullptr;
  // Filled by the listeners of output_report.h, which get this report's address as their data.
  OutputReport report;
  // Source and session are made together by StartSession and destroyed together by StopSession.
  ext_image_capture_source_v1* source = nullptr;
  ext_image_copy_capture_cursor_session_v1* session = nullptr;
};

}  // namespace

// Everything the listeners share, owned by CursorCapture; the data of the registry, seat and first
// sync listeners.
struct CursorCapture::State {
  wl_registry* registry = nullptr;
  zxdg_output_manager_v1* areas = nullptr;
  ext_output_image_capture_source_manager_v1* sources = nullptr;
  ext_image_copy_capture_manager_v1* capture = nullptr;
  wl_seat* seat = nullptr;
  // The bound seat's registry name, compared in GlobalRemove.
  std::uint32_t seatName = 0;
  wl_pointer* pointer = nullptr;
  wl_callback* firstSync = nullptr;
  bool unused = false;  // the globals it needs are not all there
  // Listeners hold their addresses: each output stays where it was made.
  std::vector<std::unique_ptr<Output>> outputs;
  const Output* holding = nullptr;  // the output the pointer is on
  // The last global position, and whether Position has not yet handed it out.
  std::optional<Push> last;
  bool fresh = false;
};

namespace {

using State = CursorCapture::State;

// --- a pointer cursor session on each output, while the seat has a pointer ---

void SessionEnter(void* data, ext_image_copy_capture_cursor_session_v1* /*session*/) {
  // The output whose session reports the pointer entering becomes the holder, in place of any
  // other.
  auto* o = static_cast<Output*>(data);
  o->state->holding = o;
}

void SessionLeave(void* data, ext_image_copy_capture_cursor_session_v1* /*session*/) {
  auto* o = static_cast<Output*>(data);
  // Only the holder's leave clears it: if another output's enter came first, that output keeps the
  // hold.
  if (o->state->holding == o) o->state->holding = nullptr;
}

void SessionPosition(void* data, ext_image_copy_capture_cursor_session_v1* /*session*/,
                     std::int32_t x, std::int32_t y) {
  auto* o = static_cast<Output*>(data);
  // Until the output's report is known, a buffer position cannot be placed, so it is dropped.
  if (!o->report.Known()) return;
  // E.g. an output at logical (1920, 0), 1280x720, with a 2560x1440 mode: buffer (1000, 500) gives
  // (1920 + 1000 * 1280 / 2560, 500 * 720 / 1440) = (2420, 250).
  if (const std::optional<Push> global = GlobalFromBuffer(o->report.facts, x, y)) {
    // A position also takes the hold, so it counts even when no enter was seen for this output.
    o->state->holding = o;
    o->state->last = global;
    o->state->fresh = true;
  }
}

// Only where the pointer is matters, not the hotspot of its image.
void SessionHotspot(void* /*data*/, ext_image_copy_capture_cursor_session_v1* /*session*/,
                    std::int32_t /*x*/, std::int32_t /*y*/) {}

// The listener's members follow the protocol's event order: enter, leave, position, hotspot.
constexpr ext_image_copy_capture_cursor_session_v1_listener kSessionListener{
    SessionEnter, SessionLeave, SessionPosition, SessionHotspot};

void StartSession(State& state, Output& o) {
  // Without a pointer there is nothing to follow; an output that already has a session keeps it,
  // so a second call makes no second session.
  if (state.pointer == nullptr || o.session != nullptr) return;
  o.source = ext_output_image_capture_source_manager_v1_create_source(state.sources, o.output);
  o.session = ext_image_copy_capture_manager_v1_create_pointer_cursor_session(
      state.capture, o.source, state.pointer);
  // The Output's address is the listener data, so the Output must stay where it is for as long as
  // the session lives.
  ext_image_copy_capture_cursor_session_v1_add_listener(o.session, &kSessionListener, &o);
}

void StopSession(State& state, Output& o) {
  if (o.session != nullptr) ext_image_copy_capture_cursor_session_v1_destroy(o.session);
  if (o.source != nullptr) ext_image_capture_source_v1_destroy(o.source);
  o.session = nullptr;
  o.source = nullptr;
  // Whatever this output held, nothing holds now.
  if (state.holding == &o) state.holding = nullptr;
}

// Keeps the pointer and the sessions in step with the seat's pointer capability; a repeated report
// of the same state changes nothing.
void FollowPointer(State& state, bool has) {
  if (has && state.pointer == nullptr) {
    state.pointer = wl_seat_get_pointer(state.seat);
    for (const auto& o : state.outputs) StartSession(state, *o);
  } else if (!has && state.pointer != nullptr) {
    for (const auto& o : state.outputs) StopSession(state, *o);
    // wl_pointer.release exists from version 3 of the seat; an older seat's pointer can only be
    // destroyed on the client side.
    if (wl_pointer_get_version(state.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
      wl_pointer_release(state.pointer);
    } else {
      wl_pointer_destroy(state.pointer);
    }
    state.pointer = nullptr;
    // The last position came from sessions now gone, so Position tells nothing until a new one
    // arrives.
    state.last.reset();
  }
}

void SeatCapabilities(void* data, wl_seat* /*seat*/, std::uint32_t capabilities) {
  FollowPointer(*static_cast<State*>(data), (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0);
}

void SeatName(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

constexpr wl_seat_listener kSeatListener{SeatCapabilities, SeatName};

// --- the outputs (what each tells: output_report.h) ---

void WatchArea(State& state, Output& o) {
  // Needs both the manager and the output; whichever comes second calls this, and the check keeps
  // it to one xdg_output per output.
  if (state.areas == nullptr || o.area != nullptr) return;
  o.area = zxdg_output_manager_v1_get_xdg_output(state.areas, o.output);
  zxdg_output_v1_add_listener(o.area, &kAreaReportListener, &o.report);
}

void DropOutput(State& state, Output& o) {
  StopSession(state, o);
  if (o.area != nullptr) zxdg_output_v1_destroy(o.area);
  wl_output_destroy(o.output);
}

// --- the globals, as they come and go ---

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  auto* state = static_cast<State*>(data);
  const std::string_view named(interface);
  // Outputs below version 2 are ignored, and exactly version 2 is bound, so no later events reach
  // the listener.
  if (named == wl_output_interface.name && version >= 2) {
    auto o = std::make_unique<Output>();
    o->state = state;
    o->name = name;
    o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(o->output, &kOutputReportListener, &o->report);
    WatchArea(*state, *o);
    // Started here only when both capture managers came before this output.
    if (state->sources != nullptr && state->capture != nullptr) StartSession(*state, *o);
    // Moved in after the listeners are added; the Output itself stays at its heap address.
    state->outputs.push_back(std::move(o));
  } else if (named == zxdg_output_manager_v1_interface.name && state->areas == nullptr) {
    state->areas = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 1));
    // Outputs announced before the manager get their xdg_output now.
    for (const auto& o : state->outputs) WatchArea(*state, *o);
  } else if (named == ext_output_image_capture_source_manager_v1_interface.name &&
             state->sources == nullptr) {
    state->sources = static_cast<ext_output_image_capture_source_manager_v1*>(
        wl_registry_bind(registry, name, &ext_output_image_capture_source_manager_v1_interface, 1));
  } else if (named == ext_image_copy_capture_manager_v1_interface.name &&
             state->capture == nullptr) {
    state->capture = static_cast<ext_image_copy_capture_manager_v1*>(
        wl_registry_bind(registry, name, &ext_image_copy_capture_manager_v1_interface, 1));
  } else if (named == wl_seat_interface.name && state->seat == nullptr) {
    // The first seat: the one the pointer of a desktop of one user is on.
    state->seatName = name;
    state->seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
    wl_seat_add_listener(state->seat, &kSeatListener, state);
  }
}

void GlobalRemove(void* data, wl_registry* /*registry*/, std::uint32_t name) {
  auto* state = static_cast<State*>(data);
  // A departing seat takes the pointer and every session with it before it is destroyed.
  if (name == state->seatName && state->seat != nullptr) {
    FollowPointer(*state, false);
    wl_seat_destroy(state->seat);
    state->seat = nullptr;
    return;
  }
  auto& outputs = state->outputs;
  const auto it = std::find_if(outputs.begin(), outputs.end(),
                               [name](const auto& o) { return o->name == name; });
  // A removed global that is neither the seat nor an output, a manager included, is ignored.
  if (it == outputs.end()) return;
  // Dropped before erase, which frees the Output.
  DropOutput(*state, **it);
  outputs.erase(it);
}

constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};

void FirstSynced(void* data, wl_callback* callback, std::uint32_t /*serial*/) {
  // Every global there was at the start has been told by now.
  auto* state = static_cast<State*>(data);
  wl_callback_destroy(callback);
  state->firstSync = nullptr;
  // Missing any one of these, the capture cannot work; Dispatch turns this into lost_.
  state->unused = state->sources == nullptr || state->capture == nullptr ||
                  state->areas == nullptr || state->seat == nullptr;
}

constexpr wl_callback_listener kFirstSyncListener{FirstSynced};

}  // namespace

std::unique_ptr<CursorCapture> CursorCapture::Connect() {
  // By name, never WAYLAND_SOCKET: a socket handed to the process is not the
  // program's to use up.
  const char* name = std::getenv("WAYLAND_DISPLAY");  // NOLINT(concurrency-mt-unsafe)
  // No WAYLAND_DISPLAY, or an empty one, means nothing to connect to.
  if (name == nullptr || *name == '\0') return nullptr;
  wl_display* display = wl_display_connect(name);
  if (display == nullptr) return nullptr;
  // Nothing is waited for: the globals come through the event loop, and a
  // busy compositor holds nothing up.
  auto state = std::make_unique<State>();
  state->registry = wl_display_get_registry(display);
  // The listeners get State's heap address, which stays the same when the unique_ptr moves into
  // the CursorCapture.
  wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
  state->firstSync = wl_display_sync(display);
  wl_callback_add_listener(state->firstSync, &kFirstSyncListener, state.get());
  // The registry and sync requests go out now, and their answers are read in Dispatch.
  wl_display_flush(display);
  return std::unique_ptr<CursorCapture>(new CursorCapture(display, std::move(state)));
}

CursorCapture::CursorCapture(wl_display* display, std::unique_ptr<State> state)
    : display_(display), state_(std::move(state)) {}

CursorCapture::~CursorCapture() {
  // A read that PollEntry prepared and Dispatch has not finished is cancelled before the display
  // goes.
  if (reading_) wl_display_cancel_read(display_);
  State& s = *state_;
  // The outputs go first, before the pointer and managers their sessions were made from; the
  // registry goes just before the disconnect.
  for (const auto& o : s.outputs) DropOutput(s, *o);
  if (s.pointer != nullptr) wl_pointer_destroy(s.pointer);
  if (s.seat != nullptr) wl_seat_destroy(s.seat);
  if (s.firstSync != nullptr) wl_callback_destroy(s.firstSync);
  if (s.capture != nullptr) ext_image_copy_capture_manager_v1_destroy(s.capture);
  if (s.sources != nullptr) ext_output_image_capture_source_manager_v1_destroy(s.sources);
  if (s.areas != nullptr) zxdg_output_manager_v1_destroy(s.areas);
  wl_registry_destroy(s.registry);
  wl_display_disconnect(display_);
}

pollfd CursorCapture::PollEntry(int& /*timeoutMs*/, std::optional<Clock::time_point> /*nextTick*/) {
  // A negative fd makes poll skip this entry.
  if (lost_) return {-1, 0, 0};
  // prepare_read fails while events are queued; those are handled first, so none wait unhandled
  // while poll blocks.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) {
      lost_ = true;
      return {-1, 0, 0};
    }
  }
  // A read is now pending: Dispatch must read or cancel it.
  reading_ = true;
  // What could not go out now goes at the next turn: the pointer's sessions
  // are asked for once, and nothing after.
  wl_display_flush(display_);
  return {wl_display_get_fd(display_), POLLIN, 0};
}

void CursorCapture::Dispatch(short revents, std::optional<Clock::time_point> /*nextTick*/) {
  // Without a prepared read there is nothing to finish.
  if (!reading_) return;
  reading_ = false;
  // Hang-up and error are read too, so their failure shows in the result and marks the connection
  // lost.
  if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    if (wl_display_read_events(display_) < 0) lost_ = true;
  } else {
    // Nothing came, so the prepared read is given back.
    wl_display_cancel_read(display_);
  }
  // Runs the listeners above on what was read.
  if (!lost_ && wl_display_dispatch_pending(display_) < 0) lost_ = true;
  // Set by FirstSynced when a needed global is missing.
  if (state_->unused) lost_ = true;
}

std::optional<PointerSource::Told> CursorCapture::Position() {
  State& s = *state_;
  if (lost_ || s.holding == nullptr || !s.last) return std::nullopt;
  std::vector<CompositorOutput> known;
  for (const auto& o : s.outputs) {
    // Only outputs with a known report make up the space.
    if (o->report.Known()) known.push_back(o->report.facts);
  }
  const std::optional<Push> push = InOutputsSpace(*s.last, known);
  if (!push) return std::nullopt;
  // Fresh only once: a second call before a new position returns the same push as not fresh.
  const bool fresh = s.fresh;
  s.fresh = false;
  return Told{*push, fresh};
}

}  // namespace platform::compositor
