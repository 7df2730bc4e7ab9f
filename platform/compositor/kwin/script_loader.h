// KDE Plasma: a KWin script of ours (pointer.js, script.h) pushes the
// pointer. Loaded once KWin is known to be on the bus, from a file only the
// user may read, removed once KWin has read it; checked now and then, as
// someone else may unload it, and loaded again then; unloaded when the
// program leaves the bus.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/compositor/bus_helper.h"

struct sd_bus;
struct sd_bus_message;

namespace platform::compositor {

struct SdBusLibrary;

class KwinScriptLoader final : public BusHelper {
 public:
  // `forget` drops the last push taken: it no longer says where the pointer is.
  KwinScriptLoader(const SdBusLibrary& bus, sd_bus* connection, std::function<void()> forget);
  // Removes the script's file, if KWin has not read it yet.
  ~KwinScriptLoader() override;
  KwinScriptLoader(const KwinScriptLoader&) = delete;
  KwinScriptLoader& operator=(const KwinScriptLoader&) = delete;
  // Looks for KWin, to load the script once it is there.
  void Start();

  bool Sends(std::string_view sender) const override;
  void Tick(Clock::time_point now) override;
  // It runs: KWin has read its file.
  void Pushed() override { RemoveScriptFile(); }
  // Unloads the script, also while it is being loaded: KWin handles the
  // calls in order.
  void Leave() override;

 private:
  bool OnOwner(sd_bus_message* reply);
  bool OnScriptLoaded(sd_bus_message* reply);
  bool OnScriptChecked(sd_bus_message* reply);
  void Load();
  void RemoveScriptFile();

  const SdBusLibrary& bus_;
  sd_bus* connection_;
  std::function<void()> forget_;
  std::string owner_;       // KWin's connection, which runs the script
  std::string scriptFile_;  // written for KWin to read; removed once it has
  std::string scriptName_;  // loaded under this name
  bool scriptLoaded_ = false;
  bool checkingScript_ = false;
  Clock::time_point scriptCheckedAt_;
};

}  // namespace platform::compositor
