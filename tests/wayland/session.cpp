#include "tests/wayland/session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fake-input-client.h"
#include "platform/x11/pixel_format.h"
#include "tests/fixture/hand.h"
#include "tests/fixture/wait.h"
#include "tests/support/folders.h"
#include "tests/wayland/bus.h"

namespace tobbelin::test::wayland {

using namespace std::chrono_literals;

namespace {

// The extension's two forms: each Shell runs the one made for it.
constexpr const char* kExtensions[] = {"pointer@tobbelin.invalid",
                                       "pointer-gnome43@tobbelin.invalid"};
constexpr std::uint32_t kLeftButton = 0x110;    // BTN_LEFT of the Linux input codes
constexpr std::uint32_t kShiftKeysym = 0xffe1;  // XK_Shift_L

struct ProcessState {
  char state = 0;  // 'Z' for a zombie
  pid_t group = 0;
};

// From /proc/PID/stat: pid (comm) state ppid pgrp ...; none if it is gone.
std::optional<ProcessState> StateOf(const std::filesystem::path& process) {
  const std::string stat = FileText(process / "stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  ProcessState found;
  pid_t parent = 0;
  if (!(fields >> found.state >> parent >> found.group)) return std::nullopt;
  return found;
}

// mutter, killed, leaves the lock files and sockets of its X displays behind.
void RemoveStaleXLock(int display) {
  const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
  std::istringstream text(FileText(lock));
  pid_t owner = 0;
  if (!(text >> owner) || owner <= 0) return;
  const auto state = StateOf("/proc/" + std::to_string(owner));
  if (state && state->state != 'Z') return;
  std::error_code ignored;
  std::filesystem::remove(lock, ignored);
  std::filesystem::remove("/tmp/.X11-unix/X" + std::to_string(display), ignored);
}

// Reads a PNG through ImageMagick (as PPM, which is easy to parse).
platform::Image ReadPng(const std::filesystem::path& png) {
  const auto ppm = png.string() + ".ppm";
  const std::string command = "/usr/bin/convert '" + png.string() + "' -depth 8 '" + ppm + "'";
  // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot read " + png.string());
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int width = 0;
  int height = 0;
  int maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  if (magic != "P6" || maximum != 255) throw std::runtime_error("unexpected PPM " + ppm);
  platform::Image image(width, height);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()));
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(x) * 3;
      image.set(x, y, platform::Rgb(row[i], row[i + 1], row[i + 2]));
    }
  }
  std::filesystem::remove(ppm);
  return image;
}

// Writes a PNG through ImageMagick, from raw RGB.
void WritePng(const platform::Image& image, const std::filesystem::path& png) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(image.width()) * image.height() * 3);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const platform::Colour c = image.at(x, y);
      raw += {static_cast<char>(platform::Red(c)), static_cast<char>(platform::Green(c)),
              static_cast<char>(platform::Blue(c))};
    }
  }
  const auto rawPath = png.string() + ".rgb";
  std::ofstream(rawPath, std::ios::binary) << raw;
  const std::string command = "/usr/bin/convert -size " + std::to_string(image.width()) + "x" +
                              std::to_string(image.height()) + " -depth 8 'rgb:" + rawPath + "' '" +
                              png.string() + "'";
  const int converted = std::system(command.c_str());  // NOLINT(concurrency-mt-unsafe): one thread
  std::filesystem::remove(rawPath);
  if (converted != 0) throw std::runtime_error("cannot write " + png.string());
}

// One channel of an X pixel value, scaled to 8 bits.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long top = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / top);
}

std::filesystem::path ScreenshotPath(const std::string& name) {
  const std::filesystem::path folder = TOBBELIN_SCREENSHOTS;
  std::filesystem::create_directories(folder);
  return folder / (name + ".png");
}

int Call(sd_bus* bus, const char* destination, const char* path, const char* interface,
         const char* member, sd_bus_message** reply, const char* types, ...) {
  va_list arguments;
  va_start(arguments, types);
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus, &call, destination, path, interface, member);
  if (r >= 0) r = sd_bus_message_appendv(call, types, arguments);
  va_end(arguments);
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  if (r >= 0) r = sd_bus_call(bus, call, 10'000'000, &error, reply);
  sd_bus_message_unref(call);
  sd_bus_error_free(&error);
  return r;
}

void MustCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
              const char* member, const char* types, auto... arguments) {
  sd_bus_message* reply = nullptr;
  const int r = Call(bus, destination, path, interface, member, &reply, types, arguments...);
  sd_bus_message_unref(reply);
  if (r < 0) throw std::runtime_error(std::string("D-Bus call ") + member + " failed");
}

// The text a command prints; empty when it fails.
std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");  // NOLINT(cert-env33-c): the test's own commands
  if (pipe == nullptr) return text;
  char buffer[256];
  for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, n);
  ::pclose(pipe);
  return text;
}

// A scale as the compositors' configurations write it: 2, 1.5.
std::string ScaleText(double scale) {
  std::ostringstream text;
  text << scale;
  return text.str();
}

// GNOME's monitors (mutter's headless virtual monitors, Meta-0, Meta-1, ...)
// side by side from the left, the first the primary one, as GNOME's Settings
// write them.
std::string GnomeMonitorsXml(const std::vector<Monitor>& monitors,
                             const std::vector<platform::RECT>& areas, bool logical) {
  std::ostringstream xml;
  xml << "<monitors version=\"2\">\n  <configuration>\n    <layoutmode>"
      << (logical ? "logical" : "physical") << "</layoutmode>\n";
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    char serial[24];
    static_cast<void>(std::snprintf(serial, sizeof serial, "0x%02zx", i));
    xml << "    <logicalmonitor>\n      <x>" << areas[i].left << "</x>\n      <y>0</y>\n"
        << "      <scale>" << ScaleText(monitors[i].scale) << "</scale>\n"
        << (i == 0 ? "      <primary>yes</primary>\n" : "")
        << "      <monitor>\n        <monitorspec>\n          <connector>Meta-" << i
        << "</connector>\n          <vendor>MetaVendor</vendor>\n"
        << "          <product>MetaVirtualMonitor</product>\n          <serial>" << serial
        << "</serial>\n        </monitorspec>\n        <mode>\n          <width>"
        << monitors[i].width << "</width>\n          <height>" << monitors[i].height
        << "</height>\n          <rate>60.000</rate>\n        </mode>\n      </monitor>\n"
        << "    </logicalmonitor>\n";
  }
  xml << "  </configuration>\n</monitors>\n";
  return xml.str();
}

// KWin 6's outputs side by side from the left, the first the primary one:
// one setup for its virtual backend's outputs (Virtual-N) and one for its
// outputs shown as X11 windows (X11-N); KWin takes the one whose outputs it
// has.
std::string KwinOutputsJson(const std::vector<Monitor>& monitors,
                            const std::vector<platform::RECT>& areas) {
  std::ostringstream outputs;
  std::ostringstream setups;
  int index = 0;
  for (const char* connector : {"Virtual-", "X11-"}) {
    setups << (index == 0 ? "" : ",") << "{\"lidClosed\": false, \"outputs\": [";
    for (std::size_t i = 0; i < monitors.size(); ++i, ++index) {
      outputs << (index == 0 ? "" : ",") << "{\"connectorName\": \"" << connector << i
              << "\", \"mode\": {\"width\": " << monitors[i].width
              << ", \"height\": " << monitors[i].height
              << ", \"refreshRate\": 60000}, \"scale\": " << ScaleText(monitors[i].scale)
              << ", \"transform\": \"Normal\"}";
      setups << (i == 0 ? "" : ",") << "{\"enabled\": true, \"outputIndex\": " << index
             << ", \"position\": {\"x\": " << areas[i].left << ", \"y\": 0}, \"priority\": " << i
             << "}";
    }
    setups << "]}";
  }
  return "[{\"name\": \"outputs\", \"data\": [" + outputs.str() +
         "]}, {\"name\": \"setups\", \"data\": [" + setups.str() + "]}]\n";
}

}  // namespace

int InstalledVersion(Compositor compositor) {
  const std::string package = compositor == Compositor::Gnome ? "gnome-shell" : "kwin-wayland";
  // "ii 43.9-0+deb12u2", "ii 4:5.27.5-2+deb12u2": the epoch before the colon goes.
  const std::string found =
      Output("dpkg-query -W -f='${db:Status-Abbrev}${Version}' " + package + " 2>/dev/null");
  if (!found.starts_with("ii ")) return 0;
  std::string version = found.substr(3);
  if (const auto colon = version.find(':'); colon != std::string::npos) {
    version = version.substr(colon + 1);
  }
  return std::atoi(version.c_str());
}

// --- the test's own X connection ---

struct Session::X {
  Display* display = nullptr;
  Display* outputs = nullptr;  // KWin's outputs' own X server, if it has one
  Window root = 0;
  platform::x11::PixelFormat format{0xFF0000, 0xFF00, 0xFF};  // read from the server
  std::vector<Window> windows;

  Atom Intern(const char* name) const { return XInternAtom(display, name, False); }

  std::vector<long> Longs(Window window, const char* property) const {
    Atom type = 0;
    int format32 = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, Intern(property), 0, 1L << 20, False, AnyPropertyType,
                           &type, &format32, &count, &after, &data) == Success &&
        data != nullptr) {
      if (format32 == 32) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
      }
      XFree(data);
    }
    return values;
  }
};

namespace {
int IgnoreXError(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}
}  // namespace

// --- KWin's fake input, over one Wayland connection for the whole test ---

struct Session::KwinInput {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  org_kde_kwin_fake_input* input = nullptr;

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto* self = static_cast<KwinInput*>(data);
    if (std::string(interface) == org_kde_kwin_fake_input_interface.name && version >= 3) {
      self->input = static_cast<org_kde_kwin_fake_input*>(
          wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3));
    }
  }
  static void GlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

  explicit KwinInput(const std::string& socket) {
    display = wl_display_connect(socket.c_str());
    if (display == nullptr) throw std::runtime_error("cannot connect to " + socket);
    static const wl_registry_listener listener{Global, GlobalRemove};
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip(display);
    if (input == nullptr) throw std::runtime_error("KWin offers no fake input (version 3)");
    org_kde_kwin_fake_input_authenticate(input, "tobbelin tests", "moves the pointer");
    wl_display_roundtrip(display);
  }
  ~KwinInput() {
    if (input != nullptr) org_kde_kwin_fake_input_destroy(input);
    if (registry != nullptr) wl_registry_destroy(registry);
    wl_display_disconnect(display);
  }
  void Move(int x, int y) {
    org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(x),
                                                    wl_fixed_from_int(y));
    wl_display_roundtrip(display);
  }
  void Button(bool down) {
    org_kde_kwin_fake_input_button(input, kLeftButton, down ? 1 : 0);
    wl_display_roundtrip(display);
  }
};

// --- start and end ---

Session::Session(const SessionOptions& options, const std::optional<std::string>& share)
    : name_(options.name),
      compositor_(options.compositor),
      folder_(FreshFolder("session")),
      x_(std::make_unique<X>()) {
  try {
    Start(options, share.value_or(TOBBELIN_BUILD_SHARE));
  } catch (...) {
    Stop();
    throw;
  }
}

Session::~Session() {
  Stop();
}

void Session::Start(const SessionOptions& options, const std::string& share) {
  monitors_ = options.monitors;
  // Side by side in the compositor's coordinates: device pixels in GNOME's
  // physical layout, logical ones elsewhere.
  const bool devicePixels = compositor_ == Compositor::Gnome && !options.logicalLayout;
  for (const Monitor& m : options.monitors) {
    if (devicePixels) gnomeUiScale_ = std::max(gnomeUiScale_, static_cast<int>(m.scale));
    const int width = devicePixels ? m.width : static_cast<int>(std::lround(m.width / m.scale));
    const int height = devicePixels ? m.height : static_cast<int>(std::lround(m.height / m.scale));
    globalAreas_.push_back({width_, 0, width_ + width, height});
    width_ += width;
    height_ = std::max(height_, height);
  }
  WriteScaleSettings(options);
  std::vector<std::string> argv;
  if (compositor_ == Compositor::Gnome) {
    argv = {TOBBELIN_WAYLAND_SCRIPTS "/run-gnome.sh", folder_.string()};
    for (const Monitor& m : options.monitors) {
      argv.insert(argv.end(),
                  {"--monitor", std::to_string(m.width) + "x" + std::to_string(m.height)});
    }
    if (options.logicalLayout || options.nativeXWayland) {
      argv.insert(argv.end(),
                  {"--features", options.nativeXWayland ? "['scale-monitor-framebuffer', "
                                                          "'xwayland-native-scaling']"
                                                        : "['scale-monitor-framebuffer']"});
    }
    for (const char* uuid : kExtensions) {
      if (options.extensionEnabled) argv.insert(argv.end(), {"--enable", uuid});
    }
    if (!options.home.empty()) {
      std::filesystem::copy(options.home, folder_ / "home",
                            std::filesystem::copy_options::recursive);
      argv.emplace_back("--user-settings");
    }
  } else {
    // KWin's outputs all have the same mode. KWin 6 takes their scales from
    // its configuration (WriteScaleSettings); KWin 5.27 has one scale for
    // all, given with the outputs' logical size.
    const std::string script = TOBBELIN_WAYLAND_SCRIPTS "/run-kwin.sh";
    const Monitor& first = options.monitors[0];
    const bool kwin5 = InstalledVersion(Compositor::Kwin) < 6;
    argv = {script,
            folder_.string(),
            "--outputs",
            std::to_string(options.monitors.size()),
            "--size",
            kwin5 ? std::to_string(globalAreas_[0].right) + "x" + std::to_string(height_)
                  : std::to_string(first.width) + "x" + std::to_string(first.height)};
    if (kwin5 && first.scale != 1) argv.insert(argv.end(), {"--scale", ScaleText(first.scale)});
  }
  Launch(argv, share);
  if (compositor_ == Compositor::Kwin && KwinCompositing() == "qpainter") {
    // Without OpenGL (KWin 6 without a DRM render node) KWin takes no
    // screenshots: its outputs are shown on an X server of their own instead.
    EndSessionProcesses();
    argv.insert(argv.end(), {"--backend", "x11-windowed"});
    Launch(argv, share);
    ArrangeOutputWindows();
  }

  if (compositor_ == Compositor::Gnome) {
    // Before the display is opened: a client of an XWayland that never came
    // up waits for ever for its first answer.
    const auto started = [&] {
      return FileText(folder_ / "shell.log").find("GNOME Shell started") != std::string::npos;
    };
    if (!WaitUntil(started, 30s)) {
      throw std::runtime_error("GNOME Shell did not finish starting: " +
                               FileText(folder_ / "shell.log"));
    }
    // Xlib finds the cookie by this name.
    ::setenv("XAUTHORITY", Get("XAUTHORITY").c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  }
  x_->display = XOpenDisplay(Get("DISPLAY").c_str());
  if (x_->display == nullptr) throw std::runtime_error("cannot open XWayland's display");
  XSetErrorHandler(IgnoreXError);
  x_->root = XDefaultRootWindow(x_->display);
  rootPerGlobal_ = static_cast<double>(RootSize().cx) / width_;
  Visual* visual = XDefaultVisual(x_->display, XDefaultScreen(x_->display));
  x_->format = {visual->red_mask, visual->green_mask, visual->blue_mask};

  if (compositor_ == Compositor::Gnome) {
    LeaveGnomeOverview();
    StartRemoteDesktop();
    if (options.xsettings) StartXSettings();
  } else {
    kwinInput_ = std::make_unique<KwinInput>(Get("XDG_RUNTIME_DIR") + "/" + Get("WAYLAND_DISPLAY"));
  }
}

void Session::Launch(const std::vector<std::string>& argv, const std::string& share) {
  // The session ends with this pipe: when the test goes, even killed, the
  // scripts' watchers see it close.
  int lifeline[2];
  if (::pipe2(lifeline, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  session_ = Child(ChildOptions{
      argv,
      {"PATH=/usr/sbin:/usr/bin:/sbin:/bin",
       // The extension, as installed for every user.
       "XDG_DATA_DIRS=" + (share.empty() ? "" : share + ":") + "/usr/local/share:/usr/share"},
      folder_.string(),
      (folder_ / "run.log").string(),
      lifeline[0]});
  ::close(lifeline[0]);
  lifeline_ = lifeline[1];
  if (!WaitUntil([&] { return std::filesystem::exists(folder_ / "env") || !session_.Running(); },
                 60s) ||
      !std::filesystem::exists(folder_ / "env")) {
    throw std::runtime_error("the session did not start: " + FileText(folder_ / "run.log") +
                             FileText(folder_ / "shell.log") + FileText(folder_ / "kwin.log"));
  }
  ReadEnvironment();
  bus_ = OpenBus(Get("DBUS_SESSION_BUS_ADDRESS"));
}

void Session::WriteScaleSettings(const SessionOptions& options) {
  const std::filesystem::path config = folder_ / "home" / ".config";
  const bool scaled = std::any_of(options.monitors.begin(), options.monitors.end(),
                                  [](const Monitor& m) { return m.scale != 1; });
  if (compositor_ == Compositor::Gnome) {
    if (!scaled && !options.logicalLayout) return;
    std::filesystem::create_directories(config);
    std::ofstream(config / "monitors.xml")
        << GnomeMonitorsXml(options.monitors, globalAreas_, options.logicalLayout);
    return;
  }
  if (scaled || options.x11ScaledBySystem) std::filesystem::create_directories(config);
  if (scaled)
    std::ofstream(config / "kwinoutputconfig.json") << KwinOutputsJson(monitors_, globalAreas_);
  if (options.x11ScaledBySystem) {
    std::ofstream(config / "kdeglobals") << "[KScreen]\nXwaylandClientsScale=false\n";
  }
}

void Session::StartXSettings() {
  std::vector<std::string> environment = environment_;
  environment.insert(environment.end(),
                     {"PATH=/usr/bin:/bin", "HOME=" + (folder_ / "home").string()});
  clients_.emplace_back(ChildOptions{{"/usr/libexec/gsd-xsettings"},
                                     environment,
                                     folder_.string(),
                                     (folder_ / "xsettings.log").string()});
  if (!WaitUntil([&] { return XftDpi() != 0; }, 10s)) {
    throw std::runtime_error("gsd-xsettings set no Xft.dpi: " +
                             FileText(folder_ / "xsettings.log"));
  }
}

platform::SIZE Session::RootSize() const {
  const int screen = XDefaultScreen(x_->display);
  return {XDisplayWidth(x_->display, screen), XDisplayHeight(x_->display, screen)};
}

std::string Session::Resources() {
  // Xlib keeps the text it read at the connection: asked afresh.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(x_->display, x_->root, XA_RESOURCE_MANAGER, 0, 1L << 20, False, XA_STRING,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    text.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return text;
}

int Session::XftDpi() {
  const std::string text = Resources();
  std::smatch dpi;
  if (std::regex_search(text, dpi, std::regex(R"((^|\n)Xft\.dpi:\s*(\d+))"))) {
    return std::stoi(dpi[2]);
  }
  return 0;
}

void Session::SetXftDpi(int dpi) {
  std::string text = Resources();
  text = std::regex_replace(text, std::regex(R"((^|\n)Xft\.dpi:[^\n]*\n?)"), "$1");
  if (dpi != 0) text += "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(x_->display, x_->root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  XSync(x_->display, False);
  if (XftDpi() != dpi) throw std::runtime_error("Xft.dpi did not take");
}

std::string Session::KwinCompositing() {
  sd_bus_message* reply = nullptr;
  const char* type = nullptr;
  std::string found;
  if (Call(bus_, "org.kde.KWin", "/Compositor", "org.freedesktop.DBus.Properties", "Get", &reply,
           "ss", "org.kde.kwin.Compositing", "compositingType") >= 0 &&
      sd_bus_message_read(reply, "v", "s", &type) >= 0) {
    found = type;
  }
  sd_bus_message_unref(reply);
  return found;
}

void Session::ArrangeOutputWindows() {
  x_->outputs = XOpenDisplay(Get("OUTPUTS_DISPLAY").c_str());
  if (x_->outputs == nullptr) throw std::runtime_error("cannot open the outputs' X display");
  // One window an output, all at (0, 0), in the outputs' order: side by
  // side they show the whole desktop.
  std::vector<Window> windows;
  const bool all = WaitUntil([&] {
    windows.clear();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(x_->outputs, XDefaultRootWindow(x_->outputs), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(x_->outputs, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        windows.push_back(children[i]);
      }
    }
    if (children != nullptr) XFree(children);
    return windows.size() == monitors_.size();
  });
  if (!all) throw std::runtime_error("KWin shows not one window an output");
  // That server's own pointer first goes to the strip below them, where no
  // window moves under it: KWin takes its motion over them as input.
  int outputsHeight = 0;
  for (const Monitor& m : monitors_) outputsHeight = std::max(outputsHeight, m.height);
  XWarpPointer(x_->outputs, None, XDefaultRootWindow(x_->outputs), 0, 0, 0, 0, 0,
               outputsHeight + 8);
  int left = 0;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    XMoveWindow(x_->outputs, windows[i], left, 0);
    left += monitors_[i].width;
  }
  XSync(x_->outputs, False);
}

void Session::EndSessionProcesses() {
  CloseBus(bus_);
  bus_ = nullptr;
  if (lifeline_ >= 0) ::close(lifeline_);
  lifeline_ = -1;
  const pid_t group = session_.pid();
  if (group > 0 && !session_.Reaped()) {
    ::kill(-group, SIGTERM);
    if (!WaitUntil([&] { return !GroupRuns(group); }, 5s)) ::kill(-group, SIGKILL);
  }
  session_.Stop();
  environment_.clear();
  std::filesystem::remove(folder_ / "env");
}

void Session::Stop() {
  clients_.clear();
  if (!remoteDesktop_.empty() && bus_ != nullptr) {
    sd_bus_message* reply = nullptr;
    Call(bus_, "org.gnome.Mutter.RemoteDesktop", remoteDesktop_.c_str(),
         "org.gnome.Mutter.RemoteDesktop.Session", "Stop", &reply, "");
    sd_bus_message_unref(reply);
  }
  kwinInput_.reset();
  if (x_->display != nullptr) XCloseDisplay(x_->display);
  x_->display = nullptr;
  if (x_->outputs != nullptr) XCloseDisplay(x_->outputs);
  x_->outputs = nullptr;
  EndSessionProcesses();
  // mutter names the two displays it keeps for XWayland in its log.
  const std::string log = FileText(folder_ / "shell.log");
  std::smatch displays;
  if (std::regex_search(log, displays,
                        std::regex(R"(Using public X11 display :(\d+), \(using :(\d+))"))) {
    RemoveStaleXLock(std::stoi(displays[1]));
    RemoveStaleXLock(std::stoi(displays[2]));
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void Session::ReadEnvironment() {
  std::istringstream lines(FileText(folder_ / "env"));
  for (std::string line; std::getline(lines, line);) {
    if (line.find('=') != std::string::npos) environment_.push_back(line);
  }
}

std::string Session::Log() const {
  return FileText(folder_ / (compositor_ == Compositor::Gnome ? "shell.log" : "kwin.log"));
}

std::string Session::Get(const std::string& name) const {
  for (const std::string& entry : environment_) {
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  throw std::runtime_error("the session gives no " + name);
}

void Session::LeaveGnomeOverview() {
  // The shell opens its overview, where windows are only thumbnails, as it
  // starts: GNOME 43 and 48 at once, GNOME 50 a moment later (till then it
  // reads closed, and closing it does nothing). So: once it has opened,
  // closed, and seen to stay closed.
  const auto overview = [&] {
    sd_bus_message* reply = nullptr;
    int active = 1;
    const bool read =
        Call(bus_, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
             &reply, "ss", "org.gnome.Shell", "OverviewActive") >= 0 &&
        sd_bus_message_read(reply, "v", "b", &active) >= 0;
    sd_bus_message_unref(reply);
    return read && active != 0;
  };
  if (!WaitUntil(overview, 20s)) throw std::runtime_error("GNOME Shell opens no overview");
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (overview()) {
      MustCall(bus_, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties",
               "Set", "ssv", "org.gnome.Shell", "OverviewActive", "b", 0);
    }
    std::this_thread::sleep_for(100ms);
    if (!overview() && !WaitUntil(overview, 500ms)) return;
  }
  throw std::runtime_error("GNOME Shell stays in its overview");
}

void Session::StartRemoteDesktop() {
  sd_bus_message* reply = nullptr;
  const char* path = nullptr;
  if (Call(bus_, "org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
           "org.gnome.Mutter.RemoteDesktop", "CreateSession", &reply, "") < 0 ||
      sd_bus_message_read(reply, "o", &path) < 0) {
    sd_bus_message_unref(reply);
    throw std::runtime_error("no remote desktop session");
  }
  remoteDesktop_ = path;
  sd_bus_message_unref(reply);
  MustCall(bus_, "org.gnome.Mutter.RemoteDesktop", remoteDesktop_.c_str(),
           "org.gnome.Mutter.RemoteDesktop.Session", "Start", "");
  // Headless mutter 48 has no keyboard until the first key comes, and
  // activates no window until then; that first key is swallowed. A Shift
  // alone does nothing anywhere.
  for (const int down : {1, 0}) {
    MustCall(bus_, "org.gnome.Mutter.RemoteDesktop", remoteDesktop_.c_str(),
             "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym", "ub", kShiftKeysym,
             down);
  }
}

// --- input ---

void Session::GnomeRelativeMove(double dx, double dy) {
  MustCall(bus_, "org.gnome.Mutter.RemoteDesktop", remoteDesktop_.c_str(),
           "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerMotionRelative", "dd", dx, dy);
}

double Session::MotionUnit(std::size_t monitor) const {
  return gnomeUiScale_ == 1 ? 1 : monitors_[monitor].scale;
}

std::size_t Session::MonitorAt(int x, int y) const {
  for (std::size_t i = 0; i < globalAreas_.size(); ++i) {
    const platform::RECT& a = globalAreas_[i];
    if (x >= a.left && x < a.right && y >= a.top && y < a.bottom) return i;
  }
  return 0;
}

void Session::MovePointer(int x, int y) {
  if (compositor_ == Compositor::Kwin) {
    kwinInput_->Move(x, y);
    return;
  }
  // Absolute motion needs a screen cast stream (PipeWire); relative motion
  // does not. A motion that would end off every monitor stops at the edge
  // of the monitor it started on.
  constexpr double kFar = 100000;
  const std::size_t to = MonitorAt(x, y);
  bool oneUnit = true;
  for (std::size_t i = 1; i < monitors_.size(); ++i)
    oneUnit = oneUnit && MotionUnit(i) == MotionUnit(0);
  if (oneUnit) {
    // From the bottom-right corner (the top-left one has the hot corner's
    // barrier): first to the corner of the monitor it is on, then one
    // monitor to the right at a time.
    const double u = MotionUnit(0);
    GnomeRelativeMove(kFar, kFar);
    for (std::size_t i = 1; i < globalAreas_.size(); ++i) {
      GnomeRelativeMove((globalAreas_[i].right - globalAreas_[i].left) / u, 0);
    }
    GnomeRelativeMove((x - (width_ - 1)) / u, (y - (height_ - 1)) / u);
    return;
  }
  // Monitors whose motion goes at different paces (GNOME's physical layout
  // with monitors of different scales), and a motion across two of them at
  // neither's: from one monitor's edge to the next, to the first monitor's
  // bottom-left corner, then to the bottom-left corner of the one the place
  // is on, and within it.
  GnomeRelativeMove(kFar, kFar);
  for (std::size_t i = 1; i < globalAreas_.size(); ++i) {
    GnomeRelativeMove(-kFar, 0);
    GnomeRelativeMove(-8, 0);
  }
  GnomeRelativeMove(-kFar, kFar);
  for (std::size_t i = 0; i < to; ++i) {
    GnomeRelativeMove(kFar, 0);
    GnomeRelativeMove(8, 0);
    GnomeRelativeMove(-kFar, 0);
  }
  const platform::RECT& area = globalAreas_[to];
  const double u = MotionUnit(to);
  GnomeRelativeMove((x - area.left) / u, (y - (area.bottom - 1)) / u);
}

void Session::MovePointerFrom(int fromX, int fromY, int x, int y) {
  if (compositor_ == Compositor::Kwin) {
    kwinInput_->Move(x, y);
    return;
  }
  const double u = MotionUnit(MonitorAt(fromX, fromY));
  GnomeRelativeMove((x - fromX) / u, (y - fromY) / u);
}

void Session::Button(bool down) {
  if (compositor_ == Compositor::Kwin) {
    kwinInput_->Button(down);
    return;
  }
  MustCall(bus_, "org.gnome.Mutter.RemoteDesktop", remoteDesktop_.c_str(),
           "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerButton", "ib",
           static_cast<std::int32_t>(kLeftButton), down ? 1 : 0);
}

void Session::DoubleClick() {
  DoubleClickWith([this](bool down) { Button(down); });
}

Session::Dragged Session::Drag(platform::POINT from, platform::POINT to) {
  // Under load, mutter 48 now and then ends a motion across monitors of
  // different scales elsewhere. The pointer is over an X11 window at both
  // ends (and held by it between), so X11 says where it came to: moved
  // again, twice at most, while that is not where it was sent.
  const auto moveTo = [&](platform::POINT at) {
    const platform::POINT want = RootOf(at);
    platform::POINT seen{};
    for (int attempt = 0; attempt < 3; ++attempt) {
      MovePointer(at.x, at.y);
      if (WaitUntil(
              [&] {
                seen = X11Pointer();
                return std::abs(seen.x - want.x) <= 1 && std::abs(seen.y - want.y) <= 1;
              },
              500ms))
        break;
    }
    return seen;
  };
  Dragged dragged;
  dragged.pressed = moveTo(from);
  std::this_thread::sleep_for(200ms);
  Button(true);
  std::this_thread::sleep_for(200ms);
  // The window follows the pointer's travel from the press: where it goes
  // on the way does not count, only where it ends.
  dragged.released = moveTo(to);
  std::this_thread::sleep_for(300ms);
  Button(false);
  return dragged;
}
// --- pixels ---

platform::Image Session::Screenshot(const std::string& shot) {
  const std::filesystem::path png = ScreenshotPath(name_ + "-" + shot);
  if (compositor_ == Compositor::Gnome) return GnomeScreenshot(png);
  return x_->outputs != nullptr ? OutputsScreenshot(png) : KwinScreenshot(png);
}

Session::AreaShot Session::ShootArea(const platform::RECT& area) {
  AreaShot shot;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  shot.asked = std::chrono::steady_clock::now();
  if (compositor_ == Compositor::Kwin && x_->outputs == nullptr) {
    shot.image = KwinCapture(area);
  } else if (compositor_ == Compositor::Kwin) {
    // The output at the area's corner, whose window shows its device
    // pixels beside the other outputs'.
    std::size_t i = 0;
    int left = 0;
    while (i + 1 < globalAreas_.size() && area.left >= globalAreas_[i].right) {
      left += monitors_[i].width;
      ++i;
    }
    const double scale = monitors_[i].scale;
    const auto device = [scale](int length) {
      return static_cast<int>(std::lround(length * scale));
    };
    XImage* image = XGetImage(x_->outputs, XDefaultRootWindow(x_->outputs),
                              left + device(area.left - globalAreas_[i].left), device(area.top),
                              static_cast<unsigned>(device(width)),
                              static_cast<unsigned>(device(height)), AllPlanes, ZPixmap);
    if (image == nullptr) throw std::runtime_error("cannot read KWin's outputs");
    shot.image = platform::Image(image->width, image->height);
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        shot.image.set(
            x, y,
            platform::Rgb(Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                          Channel(pixel, image->blue_mask)));
      }
    }
    XDestroyImage(image);
  } else {
    // The Shell serves its screenshots only to the few programs it knows,
    // by the bus names they own: this connection takes gnome-screenshot's.
    if (!screenshotName_ && sd_bus_request_name(bus_, "org.gnome.Screenshot", 0) < 0)
      throw std::runtime_error("cannot own org.gnome.Screenshot");
    screenshotName_ = true;
    shot.png = folder_ / ("area-" + std::to_string(areaShots_++) + ".png");
    // In units of its user interface, the area's whole units; the shot is
    // cut to the area when it is read.
    const int u = gnomeUiScale_;
    const platform::RECT asked{area.left / u, area.top / u, (area.right + u - 1) / u,
                               (area.bottom + u - 1) / u};
    if (u != 1) {
      shot.crop = {area.left - asked.left * u, area.top - asked.top * u,
                   area.right - asked.left * u, area.bottom - asked.top * u};
    }
    sd_bus_message* reply = nullptr;
    int done = 0;
    const int r = sd_bus_call_method(
        bus_, "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
        "org.gnome.Shell.Screenshot", "ScreenshotArea", nullptr, &reply, "iiiibs", asked.left,
        asked.top, asked.right - asked.left, asked.bottom - asked.top, 0, shot.png.c_str());
    if (r >= 0) sd_bus_message_read(reply, "b", &done);
    sd_bus_message_unref(reply);
    if (done == 0) throw std::runtime_error("GNOME Shell took no screenshot of the area");
  }
  shot.answered = std::chrono::steady_clock::now();
  return shot;
}

const platform::Image& Session::ReadArea(AreaShot& shot) {
  if (!shot.png.empty()) {
    shot.image = ReadPng(shot.png);
    std::filesystem::remove(shot.png);
    shot.png.clear();
    const platform::RECT& c = shot.crop;
    if (c.right > c.left) {
      platform::Image cut(c.right - c.left, c.bottom - c.top);
      for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width(); ++x) {
          if (shot.image.Contains(c.left + x, c.top + y)) {
            cut.set(x, y, shot.image.at(c.left + x, c.top + y));
          }
        }
      }
      shot.image = std::move(cut);
    }
  }
  return shot.image;
}

platform::Image Session::GnomeScreenshot(const std::filesystem::path& png) {
  std::filesystem::remove(png);
  // gnome-screenshot is an application under that name: while this
  // connection holds it, the tool hands its work to the holder and waits.
  if (screenshotName_) {
    sd_bus_release_name(bus_, "org.gnome.Screenshot");
    screenshotName_ = false;
  }
  std::vector<std::string> environment = environment_;
  environment.insert(environment.end(),
                     {"PATH=/usr/bin:/bin", "HOME=" + (folder_ / "home").string()});
  Child tool(ChildOptions{{"/usr/bin/gnome-screenshot", "-f", png.string()},
                          environment,
                          folder_.string(),
                          (folder_ / "screenshot.log").string()});
  if (tool.WaitExit(20s) != 0 || !std::filesystem::exists(png)) {
    throw std::runtime_error("gnome-screenshot failed: " + FileText(folder_ / "screenshot.log"));
  }
  return ReadPng(png);
}

platform::Image Session::OutputsScreenshot(const std::filesystem::path& png) {
  Display* display = x_->outputs;
  // The outputs' windows side by side, device pixels.
  int width = 0;
  int height = 0;
  for (const Monitor& m : monitors_) {
    width += m.width;
    height = std::max(height, m.height);
  }
  XImage* shot = XGetImage(display, XDefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (shot == nullptr) throw std::runtime_error("cannot read KWin's outputs");
  platform::Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      image.set(x, y,
                platform::Rgb(Channel(pixel, shot->red_mask), Channel(pixel, shot->green_mask),
                              Channel(pixel, shot->blue_mask)));
    }
  }
  XDestroyImage(shot);
  WritePng(image, png);
  return image;
}

platform::Image Session::KwinCapture(const std::optional<platform::RECT>& area) {
  // KWin writes the picture into a pipe and says its size in the reply; the
  // pipe is read while the call runs, or a full pipe would stall KWin.
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::string data;
  std::thread reader([&] {
    char buffer[1 << 16];
    for (ssize_t n = 0; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
      data.append(buffer, static_cast<std::size_t>(n));
    }
  });
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  int r = sd_bus_message_new_method_call(bus_, &call, "org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                         "org.kde.KWin.ScreenShot2",
                                         area ? "CaptureArea" : "CaptureWorkspace");
  if (r >= 0 && area) {
    r = sd_bus_message_append(call, "iiuu", area->left, area->top,
                              static_cast<std::uint32_t>(area->right - area->left),
                              static_cast<std::uint32_t>(area->bottom - area->top));
  }
  // In device pixels, at any scale.
  if (r >= 0) r = sd_bus_message_append(call, "a{sv}h", 1, "native-resolution", "b", 1, pipe[1]);
  ::close(pipe[1]);
  if (r >= 0) r = sd_bus_call(bus_, call, 20'000'000, &error, &reply);
  sd_bus_message_unref(call);  // holds a copy of the pipe's end: reading ends only once it goes
  reader.join();
  ::close(pipe[0]);
  std::map<std::string, std::uint32_t> sizes;
  if (r >= 0 && sd_bus_message_enter_container(reply, 'a', "{sv}") >= 0) {
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(reply, "s", &key);
      std::uint32_t value = 0;
      if (sd_bus_message_read(reply, "v", "u", &value) >= 0) {
        sizes[key] = value;
      } else {
        sd_bus_message_skip(reply, "v");
      }
      sd_bus_message_exit_container(reply);
    }
  }
  sd_bus_message_unref(reply);
  const std::string failure = error.message != nullptr ? error.message : "";
  sd_bus_error_free(&error);
  const int width = static_cast<int>(sizes["width"]);
  const int height = static_cast<int>(sizes["height"]);
  const std::size_t stride = sizes["stride"];
  if (r < 0 || width <= 0 || height <= 0 || data.size() < stride * height) {
    throw std::runtime_error("KWin's screenshot failed: " + failure);
  }
  // 32-bit pixels, blue first in memory (QImage's ARGB32 on little-endian).
  platform::Image image(width, height);
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const unsigned char*>(data.data()) + stride * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      const auto* p = row + 4 * static_cast<std::ptrdiff_t>(x);
      image.set(x, y, platform::Rgb(p[2], p[1], p[0]));
    }
  }
  return image;
}

platform::Image Session::KwinScreenshot(const std::filesystem::path& png) {
  platform::Image image = KwinCapture(std::nullopt);
  WritePng(image, png);
  return image;
}

// --- windows ---

void Session::OpenNativeWindow(int x, int y) {
  OpenNativeWindow(x, y, {kNativeColour});
}

pid_t Session::OpenNativeWindow(int x, int y, const std::vector<platform::Colour>& colours,
                                bool band) {
  std::vector<std::string> environment = environment_;
  environment.insert(environment.end(),
                     {"PATH=/usr/bin:/bin", "HOME=" + (folder_ / "home").string()});
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   TOBBELIN_WAYLAND_SCRIPTS "/native_window.py"};
  if (band) argv.emplace_back("--band");
  for (const platform::Colour c : colours) {
    char hex[7];
    static_cast<void>(std::snprintf(hex, sizeof hex, "%02x%02x%02x", platform::Red(c),
                                    platform::Green(c), platform::Blue(c)));
    argv.emplace_back(hex);
  }
  const pid_t window = clients_
                           .emplace_back(ChildOptions{argv, environment, folder_.string(),
                                                      (folder_ / "native.log").string()})
                           .pid();
  const bool shown = WaitUntil(
      [&] {
        AreaShot shot = ShootArea({x, y, x + 16, y + 16});
        const platform::Image& seen = ReadArea(shot);
        return seen.Contains(0, 0) && seen.at(0, 0) == colours.front();
      },
      15s);
  if (!shown)
    throw std::runtime_error("the native window is not at " + std::to_string(x) + "," +
                             std::to_string(y) + ": " + FileText(folder_ / "native.log"));
  if (compositor_ == Compositor::Gnome) AwaitPointerInXWayland(x, y);
  return window;
}

void Session::AwaitPointerInXWayland(int x, int y) {
  // Mutter 48 passed no motion on to XWayland for a few seconds after a
  // native window opened (XQueryPointer kept the old position): a small X11
  // window of the test's own shows when motions arrive again.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = x_->format.Pack(platform::Rgb(0, 0, 0));  // something to show
  const platform::POINT corner = RootOf({x, y});
  const platform::POINT want = RootOf({x + 2, y + 2});
  const Window probe =
      XCreateWindow(x_->display, x_->root, corner.x, corner.y, 8, 8, 0, CopyFromParent, InputOutput,
                    nullptr, CWBackPixel | CWOverrideRedirect, &attributes);
  XMapRaised(x_->display, probe);
  XSync(x_->display, False);
  const bool arrived = WaitUntil(
      [&] {
        MovePointer(x + 2, y + 2);
        return WaitUntil(
            [&] {
              const platform::POINT at = X11Pointer();
              return at.x == want.x && at.y == want.y;
            },
            500ms);
      },
      20s);
  XDestroyWindow(x_->display, probe);
  XSync(x_->display, False);
  if (!arrived) throw std::runtime_error("XWayland does not see the pointer move");
}

WindowId Session::OpenX11Window(int x, int y, int width, int height, platform::Colour colour) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = x_->format.Pack(colour);
  attributes.override_redirect = True;
  const Window window = XCreateWindow(x_->display, x_->root, x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                      nullptr, CWBackPixel | CWOverrideRedirect, &attributes);
  XMapRaised(x_->display, window);
  XSync(x_->display, False);
  x_->windows.push_back(window);
  return window;
}

WindowId Session::OpenX11Client(int x, int y, const std::string& name) {
  const Window window = XCreateSimpleWindow(x_->display, x_->root, x, y, 200, 200, 0, 0,
                                            x_->format.Pack(platform::Rgb(0, 0, 255)));
  std::string text = name;
  XClassHint hint{text.data(), text.data()};
  XSetClassHint(x_->display, window, &hint);
  XSizeHints place{};  // where asked: away from the head and the pointer's places
  place.flags = USPosition;
  place.x = x;
  place.y = y;
  XSetWMNormalHints(x_->display, window, &place);
  const long pid = ::getpid();
  XChangeProperty(x_->display, window, x_->Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XMapRaised(x_->display, window);
  XSync(x_->display, False);
  x_->windows.push_back(window);
  return window;
}

WindowId Session::WaitForX11Client(const std::string& name) {
  WindowId found = 0;
  WaitUntil(
      [&] {
        for (const long id : x_->Longs(x_->root, "_NET_CLIENT_LIST")) {
          XClassHint hint{};
          if (XGetClassHint(x_->display, static_cast<Window>(id), &hint) == 0) continue;
          const bool match = hint.res_class != nullptr && name == hint.res_class;
          XFree(hint.res_name);
          XFree(hint.res_class);
          XWindowAttributes attributes{};
          if (match &&
              XGetWindowAttributes(x_->display, static_cast<Window>(id), &attributes) != 0 &&
              attributes.map_state == IsViewable) {
            found = static_cast<WindowId>(id);
            return true;
          }
        }
        return false;
      },
      15s);
  return found;
}

bool Session::X11Shows(WindowId window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x_->display, static_cast<Window>(window), &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

platform::POINT Session::X11Position(WindowId window) {
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(x_->display, window, x_->root, 0, 0, &x, &y, &child);
  return {x, y};
}

std::vector<unsigned long> Session::X11Pixels(WindowId window, platform::POINT centre, int size) {
  XImage* image =
      XGetImage(x_->display, window, centre.x - size / 2, centre.y - size / 2,
                static_cast<unsigned>(size), static_cast<unsigned>(size), AllPlanes, ZPixmap);
  std::vector<unsigned long> pixels;
  if (image == nullptr) return pixels;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) pixels.push_back(XGetPixel(image, x, y));
  }
  XDestroyImage(image);
  return pixels;
}

platform::POINT Session::RootOf(platform::POINT global) const {
  return {static_cast<int>(std::floor(global.x * rootPerGlobal_)),
          static_cast<int>(std::floor(global.y * rootPerGlobal_))};
}

platform::POINT Session::X11Pointer() {
  Window root = 0;
  Window child = 0;
  platform::POINT at{};
  int windowX = 0;
  int windowY = 0;
  unsigned int mask = 0;
  XQueryPointer(x_->display, x_->root, &root, &child, &at.x, &at.y, &windowX, &windowY, &mask);
  return at;
}

void Session::SetX11Primary(int index) {
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x_->display, x_->root);
  std::vector<std::pair<int, RROutput>> outputs;  // by their left edge
  for (int i = 0; resources != nullptr && i < resources->noutput; ++i) {
    XRROutputInfo* output = XRRGetOutputInfo(x_->display, resources, resources->outputs[i]);
    if (output != nullptr && output->crtc != 0) {
      XRRCrtcInfo* crtc = XRRGetCrtcInfo(x_->display, resources, output->crtc);
      if (crtc != nullptr) {
        outputs.emplace_back(crtc->x, resources->outputs[i]);
        XRRFreeCrtcInfo(crtc);
      }
    }
    if (output != nullptr) XRRFreeOutputInfo(output);
  }
  if (resources != nullptr) XRRFreeScreenResources(resources);
  std::sort(outputs.begin(), outputs.end());
  if (index >= static_cast<int>(outputs.size())) throw std::runtime_error("no such output");
  if (compositor_ == Compositor::Gnome) {
    // Mutter (48 at least) puts its own primary monitor back at once when an
    // X11 client changes XWayland's: it is chosen the way GNOME's Settings do.
    std::vector<std::string> environment = environment_;
    environment.insert(environment.end(),
                       {"PATH=/usr/bin:/bin", "HOME=" + (folder_ / "home").string()});
    Child tool(ChildOptions{
        {"/usr/bin/python3", TOBBELIN_WAYLAND_SCRIPTS "/gnome_primary.py", std::to_string(index)},
        environment,
        folder_.string(),
        (folder_ / "primary.log").string()});
    if (tool.WaitExit(20s) != 0)
      throw std::runtime_error("GNOME keeps its primary monitor: " +
                               FileText(folder_ / "primary.log"));
  } else {
    XRRSetOutputPrimary(x_->display, x_->root, outputs[static_cast<std::size_t>(index)].second);
    XSync(x_->display, False);
  }
  const int left = outputs[static_cast<std::size_t>(index)].first;
  const bool set = WaitUntil([&] {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(x_->display, x_->root, True, &count);
    bool primary = false;
    for (int i = 0; i < count; ++i) primary |= monitors[i].primary != 0 && monitors[i].x == left;
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return primary;
  });
  if (!set) throw std::runtime_error("the compositor keeps its own primary output");
}

// --- the session bus ---

bool Session::NameHasOwner(const std::string& name) {
  return wayland::NameHasOwner(bus_, name);
}

std::vector<std::string> Session::NamesOf(pid_t pid) {
  return wayland::NamesOf(bus_, pid);
}

void Session::SetExtensionEnabled(bool enabled) {
  // The form this Shell runs last, as the program does: GNOME Shell 48 loads
  // an extension twice when the list changes again while it loads it.
  sd_bus_message* reply = nullptr;
  const char* version = nullptr;
  if (sd_bus_get_property(bus_, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                          "ShellVersion", nullptr, &reply, "s") < 0 ||
      sd_bus_message_read(reply, "s", &version) < 0) {
    sd_bus_message_unref(reply);
    throw std::runtime_error("GNOME Shell tells no version");
  }
  const bool newer = std::atoi(version) >= 45;
  sd_bus_message_unref(reply);
  for (const char* uuid : {kExtensions[newer ? 1 : 0], kExtensions[newer ? 0 : 1]}) {
    MustCall(bus_, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions",
             enabled ? "EnableExtension" : "DisableExtension", "s", uuid);
  }
}

}  // namespace tobbelin::test::wayland
