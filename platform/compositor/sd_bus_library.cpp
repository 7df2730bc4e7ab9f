/*
 * Loads sd-bus at run time, from libsystemd or else from elogind, and fills one static table of
 * function pointers that the program calls through. A library is taken only when every name in
 * Fill resolves; otherwise it is closed and the next one is tried. LoadSdBus runs the search once,
 * at its first call, and from then on hands out the same table, or nullptr.
 */
#include "platform/compositor/sd_bus_library.h"

#include <dlfcn.h>

#include <initializer_list>

namespace platform::compositor {

namespace {

template <class Function>
bool Find(void* library, const char* name, Function& function) {
  // A missing symbol gives nullptr, and the return value reports exactly that.
  function = reinterpret_cast<Function>(::dlsym(library, name));  // NOLINT: dlsym's way
  return function != nullptr;
}

bool Fill(void* library, SdBusLibrary& f) {
  // The chain stops at the first missing name. Fields that a rejected library filled stay in the
  // table, but the next library overwrites them in the same order, or Load returns nullptr and the
  // table is never handed out.
  return Find(library, "sd_bus_open_user", f.open_user) &&
         Find(library, "sd_bus_set_method_call_timeout", f.set_method_call_timeout) &&
         Find(library, "sd_bus_get_fd", f.get_fd) &&
         Find(library, "sd_bus_get_events", f.get_events) &&
         Find(library, "sd_bus_get_timeout", f.get_timeout) &&
         Find(library, "sd_bus_get_n_queued_write", f.get_n_queued_write) &&
         Find(library, "sd_bus_process", f.process) &&
         Find(library, "sd_bus_close_unref", f.close_unref) &&
         Find(library, "sd_bus_get_unique_name", f.get_unique_name) &&
         Find(library, "sd_bus_call_method_async", f.call_method_async) &&
         Find(library, "sd_bus_add_match_async", f.add_match_async) &&
         Find(library, "sd_bus_add_object", f.add_object) &&
         Find(library, "sd_bus_message_is_method_call", f.message_is_method_call) &&
         Find(library, "sd_bus_message_is_method_error", f.message_is_method_error) &&
         Find(library, "sd_bus_message_is_signal", f.message_is_signal) &&
         Find(library, "sd_bus_message_get_sender", f.message_get_sender) &&
         Find(library, "sd_bus_message_enter_container", f.message_enter_container) &&
         Find(library, "sd_bus_message_exit_container", f.message_exit_container) &&
         Find(library, "sd_bus_message_skip", f.message_skip) &&
         Find(library, "sd_bus_message_get_signature", f.message_get_signature) &&
         Find(library, "sd_bus_message_read", f.message_read) &&
         Find(library, "sd_bus_message_ref", f.message_ref) &&
         Find(library, "sd_bus_message_unref", f.message_unref) &&
         Find(library, "sd_bus_reply_method_return", f.reply_method_return) &&
         Find(library, "sd_bus_reply_method_errorf", f.reply_method_errorf);
}

const SdBusLibrary* Load() {
  // Static, so the pointer returned stays valid until the process ends.
  static SdBusLibrary functions;
  for (const char* name : {"libsystemd.so.0", "libelogind.so.0"}) {
    // Kept for the life of the process: its functions may run until the end.
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) continue;
    if (Fill(library, functions)) return &functions;
    ::dlclose(library);
  }
  return nullptr;
}

}  // namespace

const SdBusLibrary* LoadSdBus() {
  // Initialised once, even when first calls run at the same time; a failed load is not tried
  // again.
  static const SdBusLibrary* const loaded = Load();
  return loaded;
}

}  // namespace platform::compositor
