#include "platform/compositor/gnome/extension_client.h"

#include <utility>

#include "platform/compositor/sd_bus_library.h"

namespace platform::compositor {

namespace {

constexpr const char* kName = "invalid.tobbelin.Pointer";  // the extension's
constexpr const char* kInterface = "invalid.tobbelin.Pointer";

}  // namespace

GnomeExtensionClient::GnomeExtensionClient(const SdBusLibrary& bus, sd_bus* connection,
                                           std::function<void()> forget)
    : bus_(bus), connection_(connection), forget_(std::move(forget)) {}

void GnomeExtensionClient::Start() {
  // The extension's name, now and whenever it comes or goes.
  const std::string match = std::string("type='signal',sender='") + kDbusName + "',path='" +
                            kDbusPath + "',interface='" + kDbusName +
                            "',member='NameOwnerChanged',arg0='" + kName + "'";
  bus_.add_match_async(connection_, nullptr, match.c_str(),
                       BusHandler<GnomeExtensionClient, &GnomeExtensionClient::OnOwnerChanged>,
                       nullptr, this);
  bus_.call_method_async(connection_, nullptr, kDbusName, kDbusPath, kDbusName, "GetNameOwner",
                         BusHandler<GnomeExtensionClient, &GnomeExtensionClient::OnOwner>, this,
                         "s", kName);
}

bool GnomeExtensionClient::Sends(std::string_view sender) const {
  return !owner_.empty() && owner_ == sender;
}

void GnomeExtensionClient::Tick(Clock::time_point now) {
  if (!owner_.empty() && !pushes_ && watchRetry_.Due(now)) Watch();
}

bool GnomeExtensionClient::OnOwnerChanged(sd_bus_message* message) {
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (bus_.message_read(message, "sss", &name, &before, &after) < 0) return false;
  Gone();
  if (after != nullptr && *after != '\0') {
    owner_ = after;
    Watch();
  }
  return false;
}

bool GnomeExtensionClient::OnOwner(sd_bus_message* reply) {
  const char* owner = nullptr;
  if (bus_.message_is_method_error(reply, nullptr) == 0 &&
      bus_.message_read(reply, "s", &owner) >= 0 && owner != nullptr && owner_.empty()) {
    owner_ = owner;
    Watch();
  }
  return false;
}

void GnomeExtensionClient::Gone() {
  // What it pushed last is no longer where the pointer is.
  if (pushes_) forget_();
  pushes_ = false;
  owner_.clear();
  watchRetry_.Reset();
}

void GnomeExtensionClient::Watch() {
  bus_.call_method_async(connection_, nullptr, owner_.c_str(), kPointerPath, kInterface, "Watch",
                         BusHandler<GnomeExtensionClient, &GnomeExtensionClient::OnWatching>, this,
                         "");
}

bool GnomeExtensionClient::OnWatching(sd_bus_message* reply) {
  // The answer of an extension that has gone since counts for nothing.
  const char* sender = bus_.message_get_sender(reply);
  if (sender == nullptr || owner_ != sender) return false;
  if (bus_.message_is_method_error(reply, nullptr) == 0) {
    // Its first push is on its way.
    pushes_ = true;
    watchRetry_.Reset();
    return false;
  }
  // It watches only for a program whose window the Shell knows, which may
  // take a moment after the start: asked again a little later.
  watchRetry_.Refused(Clock::now());
  return false;
}

}  // namespace platform::compositor
