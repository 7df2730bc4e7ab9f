// sd-bus, the session bus client of libsystemd (or of elogind), loaded only
// when it is needed: on a plain X11 desktop the program never loads it, and it
// runs where neither library is installed.
#pragma once

#include <systemd/sd-bus.h>

namespace platform::compositor {

// The functions the program uses, with the library's own types.
struct SdBusLibrary {
  decltype(&::sd_bus_open_user) open_user = nullptr;
  decltype(&::sd_bus_set_method_call_timeout) set_method_call_timeout = nullptr;
  decltype(&::sd_bus_get_fd) get_fd = nullptr;
  decltype(&::sd_bus_get_events) get_events = nullptr;
  decltype(&::sd_bus_get_timeout) get_timeout = nullptr;
  decltype(&::sd_bus_get_n_queued_write) get_n_queued_write = nullptr;
  decltype(&::sd_bus_process) process = nullptr;
  decltype(&::sd_bus_close_unref) close_unref = nullptr;
  decltype(&::sd_bus_get_unique_name) get_unique_name = nullptr;
  decltype(&::sd_bus_call_method_async) call_method_async = nullptr;
  decltype(&::sd_bus_add_match_async) add_match_async = nullptr;
  decltype(&::sd_bus_add_object) add_object = nullptr;
  decltype(&::sd_bus_message_is_method_call) message_is_method_call = nullptr;
  decltype(&::sd_bus_message_is_method_error) message_is_method_error = nullptr;
  decltype(&::sd_bus_message_is_signal) message_is_signal = nullptr;
  decltype(&::sd_bus_message_get_sender) message_get_sender = nullptr;
  decltype(&::sd_bus_message_enter_container) message_enter_container = nullptr;
  decltype(&::sd_bus_message_exit_container) message_exit_container = nullptr;
  decltype(&::sd_bus_message_skip) message_skip = nullptr;
  decltype(&::sd_bus_message_get_signature) message_get_signature = nullptr;
  decltype(&::sd_bus_message_read) message_read = nullptr;
  decltype(&::sd_bus_message_ref) message_ref = nullptr;
  decltype(&::sd_bus_message_unref) message_unref = nullptr;
  decltype(&::sd_bus_reply_method_return) reply_method_return = nullptr;
  decltype(&::sd_bus_reply_method_errorf) reply_method_errorf = nullptr;
};

// The library, loaded at the first call; nullptr when neither is installed
// or one lacks a function.
const SdBusLibrary* LoadSdBus();

// A connection to the session bus and the library it is used through.
struct SessionBus {
  const SdBusLibrary& library;
  sd_bus* connection;
};

// sd-bus's callback for `handler`, a member of the object given as the
// callback's userdata; true from it means the message is dealt with.
template <class T, bool (T::*handler)(sd_bus_message*)>
int BusHandler(sd_bus_message* message, void* self, sd_bus_error* /*error*/) {
  return (static_cast<T*>(self)->*handler)(message) ? 1 : 0;
}

}  // namespace platform::compositor
