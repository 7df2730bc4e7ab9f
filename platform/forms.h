// The form runtime: windows defined by a configuration, their properties,
// drawing and events, the application and screen objects, and ending the
// program. It sits on a WindowSystem and knows nothing of any in particular.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/canvas.h"
#include "platform/device_scale.h"
#include "platform/failure.h"
#include "platform/image.h"
#include "platform/window_system.h"
#include "platform/windows_calls.h"

namespace platform {

class Form;

// The exit code of a program that ends because none of its windows is left:
// each was closed or destroyed from outside, or could not be made at all.
inline constexpr int kExitNoWindowLeft = 2;
// The exit code of a program that ended as asked but could not store a
// setting: neither the settings file nor the user's own copy could be written.
inline constexpr int kExitNotStored = 3;

// Told of each drawing call a form makes, as the program made it: in the
// form's scale, before it is drawn. Tests record them; the executable sets
// none.
class DrawingObserver {
 public:
  virtual ~DrawingObserver() = default;
  virtual void FillColorSet(Colour colour) = 0;
  virtual void CircleDrawn(float x, float y, float radius, Colour rim) = 0;
};

// Owns the program's forms and delivers the system's events to them, one at a
// time. One runtime is current at a time; forms and the free functions below
// use it.
class Runtime final : public EventSink, public WindowScales {
 public:
  explicit Runtime(WindowSystem& system);
  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current();
  WindowSystem& system() { return system_; }
  // The Windows calls the program makes by name (platform/win_api.h), in
  // pixels of 1/96 inch.
  WindowsCalls& calls() { return calls_; }

  // The whole life of a program: `main`, then the message loop, unless `main`
  // ended the program. Returns the exit code.
  int Run(void (*main)());
  // Only `main`: what the program does before its message loop.
  void Start(void (*main)());
  bool Ended() const { return ended_; }
  // 0 once End() ended the program; kExitNoWindowLeft once the last loaded
  // window went away, or `main` returned with none loaded; kExitNotStored
  // once End() ended it after a settings write was refused.
  int ExitCode() const { return exitCode_; }

  // The program's one instance of a form class, created on first use.
  template <class F>
  F& Instance() {
    auto& slot = instances_[std::type_index(typeid(F))];
    if (!slot) slot = std::make_unique<F>();
    return static_cast<F&>(*slot);
  }

  // From now on `observer` (nullptr: none) is told of every drawing call.
  void ObserveDrawing(DrawingObserver* observer) { drawingObserver_ = observer; }

  // Ends the program at once: unwinds the running handler, stops the loop.
  // A settings write refused before (WindowsCalls::NotStored) is told to the
  // user then, and the exit code says so.
  [[noreturn]] void EndProgram();

  void OnMouseDown(Hwnd window, int button, int shift, int x, int y) override;
  void OnDblClick(Hwnd window) override;
  void OnTimer(Hwnd window, int timerId) override;
  void OnWindowGone(Hwnd window) override;
  void OnScaleChanged(Hwnd window) override;

  // The scale `window` shows at: its form's, or else the system's.
  DeviceScale ScaleOf(Hwnd window) override;
  // The scale the pointer's position is read at: the first loaded form's.
  DeviceScale PointerScale() override;
  // What the form of `window` keeps as its picture, device pixels; none for
  // a window that is not a form's.
  const Image* DevicePicture(Hwnd window) override;

 private:
  friend class Form;
  template <class Handler>
  void Deliver(Hwnd window, Handler&& handler);
  Form* FormOf(Hwnd window);
  // Ends the program, without unwinding anything, when no form is loaded.
  void EndIfNoWindowLeft();
  // The program has ended (ended_ set): tells what was not stored, stops the
  // system with the exit code.
  void Finish();

  WindowSystem& system_;
  WindowsCalls calls_;
  DrawingObserver* drawingObserver_ = nullptr;
  Runtime* previous_;
  bool ended_ = false;
  int exitCode_ = 0;
  std::vector<Form*> forms_;
  std::map<std::type_index, std::unique_ptr<Form>> instances_;
};

// A form's fixed configuration: what the window is created with.
struct FormConfig {
  std::string title;  // never displayed: the window has no title bar
  std::string className;
  bool borderless = true;
  bool taskbarButton = false;
  Colour backColor = 0x00FFFFFF;
  Colour fillColor = 0;
  std::int16_t scaleMode = 3;
  bool autoRedraw = false;
  float left = 0;  // twips
  float top = 0;
  float clientWidth = 0;  // twips
  float clientHeight = 0;
  std::span<const std::uint8_t> picture;  // a 24-bit .bmp, or empty for none
  // The same picture rendered for screens of 192 dpi, twice the size; it
  // shows on screens of more than 96 dpi. May be empty.
  std::span<const std::uint8_t> picture2x;
  std::span<const std::uint8_t> icon;  // a .ico, or empty
};

inline constexpr std::int16_t kScaleTwips = 1;
inline constexpr std::int16_t kScalePixels = 3;

class Timer;

class Form {
 public:
  explicit Form(FormConfig config);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Every property access loads the form first; Load runs before a change
  // takes effect.
  float Top();
  void SetTop(float twips);
  float Left();
  void SetLeft(float twips);
  float Width();
  Hwnd hWnd();
  bool Picture();  // true when the form has a picture
  std::int16_t ScaleMode();
  void SetScaleMode(std::int16_t mode);
  bool AutoRedraw();
  void SetAutoRedraw(bool on);
  float ScaleWidth();
  float ScaleHeight();
  Colour FillColor();
  void SetFillColor(Colour colour);
  // The colour at (x, y) in the current scale: of the kept image while
  // persistent drawing is on, of the window as shown otherwise; -1 outside.
  Colour Point(float x, float y);
  // Row `y` of pixels as Point reads them in pixels (scale mode 3), from the
  // left edge to the right; empty outside. Shaping reads every pixel, a row
  // at a time.
  std::span<const Colour> PixelRow(std::int32_t y);
  // A whole circle filled with the fill colour, rimmed in `colour`.
  void Circle(float x, float y, float radius, Colour colour);
  // Shows the form where it stands, not modal, no owner.
  void Show();

  bool Loaded() const { return hwnd_ != 0; }
  // What the window shows now (after the last finished event), device pixels.
  const Image& Shown() { return Screen().shown(); }

 protected:
  virtual void Form_Load() {}
  virtual void Form_MouseDown(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/,
                              float /*y*/) {}
  virtual void Form_DblClick() {}

 private:
  friend class Runtime;
  friend class Timer;
  // Makes the window on first access. Inline: shaping reads every pixel
  // through Point, which loads first.
  void Load() {
    if (hwnd_ == 0 && !loading_) LoadWindow();
  }
  void LoadWindow();
  double UnitsPerPixel() const;
  // The drawing surface the window shows: in device pixels, the surface
  // itself at scale 1.
  Canvas& Screen() { return scale_.IsOne() ? canvas_ : device_; }
  const Canvas& Screen() const { return scale_.IsOne() ? canvas_ : device_; }
  // The device surface afresh for scale_: the picture for that scale, the
  // figures drawn into the kept image again.
  void MakeDeviceSurface();
  // The window goes on at another scale: surface, size and shape anew.
  void Rescale(DeviceScale scale);
  // Hands the window what changed in its picture, if anything did.
  void Present();
  // Where drawing goes and pixels are read from: the kept image while
  // persistent drawing is on.
  Canvas::Layer DrawingLayer() const {
    return autoRedraw_ ? Canvas::Layer::Kept : Canvas::Layer::Shown;
  }

  Runtime& runtime_;
  WindowSystem& system_;
  FormConfig config_;
  Hwnd hwnd_ = 0;
  bool loading_ = false;
  bool hasPicture_ = false;
  int widthPx_ = 0;
  int heightPx_ = 0;
  std::int16_t scaleMode_;
  bool autoRedraw_;
  Colour fillColor_;
  // The drawing surface in pixels of 1/96 inch: what the program draws on
  // and reads (Point).
  Canvas canvas_;
  // At a scale other than 1, the same in device pixels: what the window shows.
  DeviceScale scale_;
  Canvas device_;
  // The figures drawn into the kept image, to draw again at a new scale.
  struct Figure {
    double x, y, radius;  // pixels of 1/96 inch
    Colour fill, rim;
  };
  std::vector<Figure> keptFigures_;
  std::vector<Timer*> timers_;
};

// A timer control: raises its handler every interval from the moment its form
// is loaded.
class Timer {
 public:
  Timer(Form& form, int intervalMs, bool enabled, std::function<void()> handler);
  int interval() const { return intervalMs_; }
  bool enabled() const { return enabled_; }

 private:
  friend class Form;
  friend class Runtime;
  int intervalMs_;
  bool enabled_;
  std::function<void()> handler_;
};

// A label control. Holds its settings; an invisible label draws nothing.
struct Label {
  Colour backColor = 0;
  float left = 0;  // twips
  float top = 0;
  float width = 0;
  float height = 0;
  bool visible = true;
};

// The application object.
bool AppPrevInstance();
std::string AppPath();     // the executable's folder
std::string AppExeName();  // the executable's name without extension

// The screen object: width of the primary monitor, twips.
float ScreenWidth();

// Ends the program at once.
[[noreturn]] void End();

}  // namespace platform
