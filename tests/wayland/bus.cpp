/*
 * Thin synchronous wrappers over sd-bus for the tests. OpenBus connects a client to a given
 * address and CloseBus flushes and drops it. The two queries ask the bus daemon's own interface
 * about names. NamesOf lists every name, keeps the unique ones and asks for each one's process ID,
 * keeping those that match the wanted pid.
 */
#include "tests/wayland/bus.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace tobbelin::test::wayland {

sd_bus* OpenBus(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) throw std::runtime_error("sd_bus_new failed");
  // Marking the connection as a bus client makes sd_bus_start register it with the daemon; any
  // failure unrefs it before throwing, so the caller never gets a half-opened bus.
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    throw std::runtime_error("cannot connect to the bus at " + address);
  }
  return bus;
}

void CloseBus(sd_bus* bus) {
  // A null bus is accepted, so CloseBus may follow an open that never happened.
  if (bus != nullptr) sd_bus_flush_close_unref(bus);
}

bool NameHasOwner(sd_bus* bus, const std::string& name) {
  sd_bus_message* reply = nullptr;
  int has = 0;
  // A failed call and a failed read both give false, just as a name without an owner does.
  const bool ok = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                                     name.c_str()) >= 0 &&
                  sd_bus_message_read(reply, "b", &has) >= 0;
  sd_bus_message_unref(reply);
  return ok && has != 0;
}

std::vector<std::string> NamesOf(sd_bus* bus, pid_t pid) {
  sd_bus_message* reply = nullptr;
  char** names = nullptr;
  std::vector<std::string> found;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "ListNames", nullptr, &reply, "") < 0 ||
      sd_bus_message_read_strv(reply, &names) < 0) {
    sd_bus_message_unref(reply);
    throw std::runtime_error("ListNames failed");
  }
  sd_bus_message_unref(reply);
  for (char** name = names; *name != nullptr; ++name) {
    // Only unique names, which begin with a colon, are looked up; well-known names are skipped.
    if ((*name)[0] == ':') {
      sd_bus_message* owner = nullptr;
      std::uint32_t id = 0;
      if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetConnectionUnixProcessID", nullptr, &owner,
                             "s", *name) >= 0 &&
          sd_bus_message_read(owner, "u", &id) >= 0 && static_cast<pid_t>(id) == pid) {
        found.emplace_back(*name);
      }
      sd_bus_message_unref(owner);
    }
    // Every string is freed whether it matched or not, and the array after them.
    free(*name);  // NOLINT: sd-bus hands out malloc'ed strings
  }
  free(names);  // NOLINT
  return found;
}

}  // namespace tobbelin::test::wayland
