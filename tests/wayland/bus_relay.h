// A relay between one client and a session bus, with room for megabytes on
// the client's side: what the bus passes on while the client is stopped
// waits in the client's socket, all of it readable at once when it goes on.
// (The bus daemon's own socket to a client holds about 200 kB, and the
// daemon hands on more only as fast as it routes.)
#pragma once

#include <filesystem>
#include <string>
#include <thread>

namespace tobbelin::test::wayland {

class BusRelay {
 public:
  // Listens at `socket` for one client, which it connects to the bus at
  // `busAddress` ("unix:path=...").
  BusRelay(const std::filesystem::path& socket, const std::string& busAddress);
  ~BusRelay();
  BusRelay(const BusRelay&) = delete;
  BusRelay& operator=(const BusRelay&) = delete;

  // The address the client is to use instead of the bus's.
  std::string Address() const { return "unix:path=" + socket_.string(); }

 private:
  void Run();
  void Relay(int client, int bus);

  std::filesystem::path socket_;
  std::string busSocket_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};  // a pipe: closing its writing end ends the relay
  std::thread thread_;
};

}  // namespace tobbelin::test::wayland
