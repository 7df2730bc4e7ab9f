// The few session bus calls the tests make, synchronously (sd-bus).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct sd_bus;

namespace tobbelin::test::wayland {

// A connection to the bus at `address`; throws when there is none.
sd_bus* OpenBus(const std::string& address);
void CloseBus(sd_bus* bus);

bool NameHasOwner(sd_bus* bus, const std::string& name);
// The unique names of the connections the process `pid` holds.
std::vector<std::string> NamesOf(sd_bus* bus, pid_t pid);

}  // namespace tobbelin::test::wayland
