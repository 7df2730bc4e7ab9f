#include "platform/x11/server_facts.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::x11 {
namespace {

// The extensions by name; XCB fills in the rest and keeps their opcodes.
xcb_extension_t shapeExtension = {"SHAPE", 0};
xcb_extension_t randrExtension = {"RANDR", 0};

// Requests of the two extensions, by their minor opcodes.
constexpr std::uint8_t kShapeQueryVersion = 0;
constexpr std::uint8_t kShapeRectangles = 1;
constexpr std::uint8_t kShapeMask = 2;
constexpr std::uint8_t kRandrQueryVersion = 0;
constexpr std::uint8_t kRandrGetMonitors = 42;
constexpr std::uint8_t kShapeSet = 0;
constexpr std::uint8_t kShapeBounding = 0;
constexpr std::uint8_t kShapeInput = 2;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }  // NOLINT(cppcoreguidelines-no-malloc)
};
using Reply = std::unique_ptr<std::uint8_t, FreeReply>;

// Sends one request: `body` starts with the 4 bytes of the request's header,
// which XCB fills in, and is padded to 4 bytes. Its sequence number, 0 when
// it could not be sent. An error comes back with the reply, not as an event.
unsigned int Send(xcb_connection_t* connection, xcb_extension_t* extension, std::uint8_t opcode,
                  bool hasReply, const void* body, std::size_t size, const void* tail = nullptr,
                  std::size_t tailSize = 0) {
  iovec parts[4] = {};  // XCB uses the two before the request's own
  parts[2].iov_base = const_cast<void*>(body);
  parts[2].iov_len = size;
  parts[3].iov_base = const_cast<void*>(tail);
  parts[3].iov_len = tailSize;
  xcb_protocol_request_t request{};
  request.count = tailSize > 0 ? 2 : 1;
  request.ext = extension;
  request.opcode = opcode;
  request.isvoid = hasReply ? 0 : 1;
  return xcb_send_request(connection, hasReply ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
}

// The whole reply (32 bytes and what its length adds), or none after an error.
Reply Wait(xcb_connection_t* connection, unsigned int sequence, std::size_t& size) {
  size = 0;
  if (sequence == 0) return nullptr;
  xcb_generic_error_t* error = nullptr;
  Reply reply(static_cast<std::uint8_t*>(xcb_wait_for_reply(connection, sequence, &error)));
  std::free(error);  // NOLINT(cppcoreguidelines-no-malloc)
  if (reply) {
    std::uint32_t length = 0;
    std::memcpy(&length, reply.get() + 4, sizeof length);
    size = 32 + std::size_t{length} * 4;
  }
  return reply;
}

template <class T>
T At(const std::uint8_t* bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// The monitors of a GetMonitors reply: 24 bytes each, then its outputs.
std::vector<Monitor> ParseMonitors(const std::uint8_t* reply, std::size_t size) {
  std::vector<Monitor> monitors;
  const auto count = At<std::uint32_t>(reply, 12);
  std::size_t at = 32;
  for (std::uint32_t i = 0; i < count && at + 24 <= size; ++i) {
    const auto x = At<std::int16_t>(reply, at + 8);
    const auto y = At<std::int16_t>(reply, at + 10);
    const auto width = At<std::uint16_t>(reply, at + 12);
    const auto height = At<std::uint16_t>(reply, at + 14);
    monitors.push_back({{x, y, x + width, y + height}, reply[at + 4] != 0});
    at += 24 + std::size_t{At<std::uint16_t>(reply, at + 6)} * 4;
  }
  return monitors;
}

}  // namespace

ServerSurvey::ServerSurvey(Display* display, Window root)
    : connection_(XGetXCBConnection(display)) {
  // The extensions are asked first, so that their answers come with the atoms'.
  xcb_prefetch_extension_data(connection_, &shapeExtension);
  xcb_prefetch_extension_data(connection_, &randrExtension);
  atoms_ = InternAtoms(display);

  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection_, &shapeExtension);
  if (shape != nullptr && shape->present != 0) {
    const std::uint8_t request[4] = {};
    shapeVersion_ =
        Send(connection_, &shapeExtension, kShapeQueryVersion, true, request, sizeof request);
  }
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection_, &randrExtension);
  if (randr != nullptr && randr->present != 0) {
    // Monitors came with RandR 1.5; an older server answers the second
    // request with an error, which is read as "no monitors".
    const std::uint32_t version[3] = {0, 1, 5};
    randrVersion_ =
        Send(connection_, &randrExtension, kRandrQueryVersion, true, version, sizeof version);
    const std::uint32_t monitors[3] = {0, static_cast<std::uint32_t>(root), 1};  // active ones
    monitors_ =
        Send(connection_, &randrExtension, kRandrGetMonitors, true, monitors, sizeof monitors);
  }
  managerCheck_ =
      xcb_get_property(connection_, 0, static_cast<xcb_window_t>(root),
                       static_cast<xcb_atom_t>(atoms_.netSupportingWmCheck), XA_WINDOW, 0, 1)
          .sequence;
  compositingManagerOwner_ =
      xcb_get_selection_owner(connection_, static_cast<xcb_atom_t>(atoms_.netWmCm)).sequence;
  xcb_flush(connection_);
}

const ServerFacts& ServerSurvey::Facts() {
  if (!read_) Read();
  return facts_;
}

void ServerSurvey::Read() {
  read_ = true;
  std::size_t size = 0;
  if (const Reply reply = Wait(connection_, shapeVersion_, size)) {
    const auto major = At<std::uint16_t>(reply.get(), 8);
    const auto minor = At<std::uint16_t>(reply.get(), 10);
    facts_.shape = true;
    facts_.inputShape = major > 1 || (major == 1 && minor >= 1);
  }
  if (const Reply reply = Wait(connection_, randrVersion_, size)) {
    const auto major = At<std::uint32_t>(reply.get(), 8);
    const auto minor = At<std::uint32_t>(reply.get(), 12);
    facts_.randr = major > 1 || (major == 1 && minor >= 5);
  }
  if (const Reply reply = Wait(connection_, monitors_, size); reply && facts_.randr) {
    facts_.monitors = ParseMonitors(reply.get(), size);
  }

  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
      connection_, xcb_get_selection_owner_cookie_t{compositingManagerOwner_}, nullptr);
  facts_.compositingManager = owner != nullptr && owner->owner != 0;
  std::free(owner);  // NOLINT(cppcoreguidelines-no-malloc)

  // The window manager names itself on its check window; one that quit may
  // have left the root's property behind, which reads as none.
  xcb_get_property_reply_t* check =
      xcb_get_property_reply(connection_, xcb_get_property_cookie_t{managerCheck_}, nullptr);
  xcb_window_t manager = 0;
  if (check != nullptr && check->format == 32 && xcb_get_property_value_length(check) >= 4) {
    std::memcpy(&manager, xcb_get_property_value(check), sizeof manager);
  }
  std::free(check);  // NOLINT(cppcoreguidelines-no-malloc)
  if (manager == 0) return;
  xcb_get_property_reply_t* name = xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, manager, static_cast<xcb_atom_t>(atoms_.netWmName),
                       static_cast<xcb_atom_t>(atoms_.utf8String), 0, 256),
      nullptr);
  if (name != nullptr && name->format == 8) {
    facts_.windowManager.assign(static_cast<const char*>(xcb_get_property_value(name)),
                                static_cast<std::size_t>(xcb_get_property_value_length(name)));
  }
  std::free(name);  // NOLINT(cppcoreguidelines-no-malloc)
}

namespace {

void SendShape(Display* display, Window window, std::uint8_t kind,
               const std::vector<ShapeRectangle>& rectangles) {
  struct {
    std::uint8_t header[4];
    std::uint8_t operation, kind, ordering, pad;
    std::uint32_t window;
    std::int16_t x, y;
  } request{{}, kShapeSet, kind, 0 /* unsorted */, 0, static_cast<std::uint32_t>(window), 0, 0};
  static_assert(sizeof request == 16 && sizeof(ShapeRectangle) == 8);
  Send(XGetXCBConnection(display), &shapeExtension, kShapeRectangles, false, &request,
       sizeof request, rectangles.data(), rectangles.size() * sizeof(ShapeRectangle));
}

void SendNoShape(Display* display, Window window, std::uint8_t kind) {
  struct {
    std::uint8_t header[4];
    std::uint8_t operation, kind, pad[2];
    std::uint32_t window;
    std::int16_t x, y;
    std::uint32_t bitmap;
  } request{{}, kShapeSet, kind, {}, static_cast<std::uint32_t>(window), 0, 0, 0 /* none */};
  static_assert(sizeof request == 20);
  Send(XGetXCBConnection(display), &shapeExtension, kShapeMask, false, &request, sizeof request);
}

}  // namespace

void SetWindowShape(Display* display, Window window, bool inputShape,
                    const std::vector<ShapeRectangle>& rectangles) {
  SendShape(display, window, kShapeBounding, rectangles);
  if (inputShape) SendShape(display, window, kShapeInput, rectangles);
}

void ClearWindowShape(Display* display, Window window, bool inputShape) {
  SendNoShape(display, window, kShapeBounding);
  if (inputShape) SendNoShape(display, window, kShapeInput);
}

}  // namespace platform::x11
