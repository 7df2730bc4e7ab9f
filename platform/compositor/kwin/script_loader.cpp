/*
 * Loads the pointer script into KWin over the session bus and keeps it loaded. Start asks who owns
 * KWin's name; the reply writes the script to a new private file, asks KWin to load it and, once
 * it is loaded, to start scripts. Tick then asks every two seconds whether it is still loaded, and
 * when it is not, drops the last push and loads it again. Leave unloads it and the destructor
 * removes the file.
 */
#include "platform/compositor/kwin/script_loader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

#include "platform/compositor/kwin/script.h"
#include "platform/compositor/sd_bus_library.h"

namespace assets {
// kwin/pointer.js, built in.
std::span<const std::uint8_t> KwinPointerScript();
}  // namespace assets

namespace platform::compositor {

namespace {

constexpr const char* kKwinName = "org.kde.KWin";
// How often Tick asks whether the script is still loaded.
constexpr auto kScriptCheckPeriod = std::chrono::seconds(2);

// Where KWin reads the script from: the user's runtime folder, else /tmp.
std::string ScriptFilePath() {
  // The pid keeps the files of two running programs apart.
  const std::string name = "kwin-" + std::to_string(::getpid()) + ".js";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
  // Only an absolute runtime folder is used.
  if (runtime != nullptr && *runtime == '/') return std::string(runtime) + "/tobbelin-" + name;
  return "/tmp/tobbelin-" + std::to_string(::getuid()) + "-" + name;
}

// A new file only the user may read: one left by a dead process of the same
// id goes first, one that is not ours stops it.
bool WriteNewFile(const std::string& path, const std::string& text) {
  // O_EXCL then fails if something appears at the path again before the open, and O_NOFOLLOW
  // refuses a symbolic link.
  static_cast<void>(::unlink(path.c_str()));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried; a zero or failed write gives up.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  if (done == text.size() && closed) return true;
  // A short write or a failed close leaves no partial file behind.
  static_cast<void>(::unlink(path.c_str()));
  return false;
}

}  // namespace

KwinScriptLoader::KwinScriptLoader(const SdBusLibrary& bus, sd_bus* connection,
                                   std::function<void()> forget)
    : bus_(bus), connection_(connection), forget_(std::move(forget)) {}

KwinScriptLoader::~KwinScriptLoader() {
  RemoveScriptFile();
}

void KwinScriptLoader::Start() {
  bus_.call_method_async(connection_, nullptr, kDbusName, kDbusPath, kDbusName, "GetNameOwner",
                         BusHandler<KwinScriptLoader, &KwinScriptLoader::OnOwner>, this, "s",
                         kKwinName);
}

bool KwinScriptLoader::Sends(std::string_view sender) const {
  return !owner_.empty() && !scriptName_.empty() && owner_ == sender;
}

void KwinScriptLoader::Leave() {
  if (scriptName_.empty()) return;
  // No reply is wanted.
  bus_.call_method_async(connection_, nullptr, kKwinName, "/Scripting", "org.kde.kwin.Scripting",
                         "unloadScript", nullptr, nullptr, "s", scriptName_.c_str());
}

bool KwinScriptLoader::OnOwner(sd_bus_message* reply) {
  const char* owner = nullptr;
  if (bus_.message_is_method_error(reply, nullptr) == 0 &&
      bus_.message_read(reply, "s", &owner) >= 0 && owner != nullptr) {
    // The script pushes from inside KWin, so Sends compares senders with KWin's unique name.
    owner_ = owner;
    Load();
  }
  return false;
}

void KwinScriptLoader::Load() {
  // Replies come only once the bus has greeted us: the unique name is known.
  const char* unique = nullptr;
  if (bus_.get_unique_name(connection_, &unique) < 0 || unique == nullptr) return;
  const std::span<const std::uint8_t> body = assets::KwinPointerScript();
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  const std::string name = KwinScriptName(unique);
  const std::string file = ScriptFilePath();
  // If the file cannot be written, no load is asked for.
  if (!WriteNewFile(file, KwinScript(text, unique, name, ::getpid()))) return;
  scriptFile_ = file;
  // Set before the reply, so Sends accepts pushes as soon as the script runs.
  scriptName_ = name;
  bus_.call_method_async(connection_, nullptr, kKwinName, "/Scripting", "org.kde.kwin.Scripting",
                         "loadScript",
                         BusHandler<KwinScriptLoader, &KwinScriptLoader::OnScriptLoaded>, this,
                         "ss", scriptFile_.c_str(), scriptName_.c_str());
}

bool KwinScriptLoader::OnScriptLoaded(sd_bus_message* reply) {
  std::int32_t id = -1;
  // A negative id counts as failure, just like an error reply.
  if (bus_.message_is_method_error(reply, nullptr) != 0 || bus_.message_read(reply, "i", &id) < 0 ||
      id < 0) {
    RemoveScriptFile();
    return false;
  }
  scriptLoaded_ = true;
  // The first check comes one period after loading.
  scriptCheckedAt_ = Clock::now();
  bus_.call_method_async(connection_, nullptr, kKwinName, "/Scripting", "org.kde.kwin.Scripting",
                         "start", nullptr, nullptr, "");
  return false;
}

void KwinScriptLoader::Tick(Clock::time_point now) {
  // Someone else may have unloaded it.
  if (!scriptLoaded_ || checkingScript_ || now - scriptCheckedAt_ < kScriptCheckPeriod) return;
  scriptCheckedAt_ = now;
  // Only a request that went out waits for a reply; if sending fails, the next tick after the
  // period tries again.
  checkingScript_ =
      bus_.call_method_async(connection_, nullptr, kKwinName, "/Scripting",
                             "org.kde.kwin.Scripting", "isScriptLoaded",
                             BusHandler<KwinScriptLoader, &KwinScriptLoader::OnScriptChecked>, this,
                             "s", scriptName_.c_str()) >= 0;
}

bool KwinScriptLoader::OnScriptChecked(sd_bus_message* reply) {
  // Cleared first, so that any reply lets the next check go out.
  checkingScript_ = false;
  int loaded = 0;
  if (bus_.message_is_method_error(reply, nullptr) == 0 &&
      bus_.message_read(reply, "b", &loaded) >= 0 && loaded != 0) {
    return false;
  }
  // Gone: what it pushed last is no longer where the pointer is. Load it
  // again; until it pushes, X11 tells.
  scriptLoaded_ = false;
  forget_();
  // Load writes the same path again: WriteNewFile removes the old file first.
  Load();
  return false;
}

void KwinScriptLoader::RemoveScriptFile() {
  if (scriptFile_.empty()) return;
  static_cast<void>(::unlink(scriptFile_.c_str()));
  scriptFile_.clear();
}

}  // namespace platform::compositor
