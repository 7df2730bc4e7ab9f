// The form runtime's windows on Windows: popup windows cut to their region,
// painted from an off-screen bitmap, placed, kept above.
#include "platform/base/failure.h"
#include "platform/win32/dpi.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_system.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::win32 {

namespace {

// The executable's icon (tobbelin.rc).
constexpr WORD kIconResource = 1;
// The arrow pointer among the system's cursors.
constexpr WORD kArrowCursor = 32512;

// Passes a small integer id where Windows expects a name, as MAKEINTRESOURCE does. It is used for
// icons, cursors and class atoms.
LPCSTR ResourceName(WORD id) {
  return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id));  // NOLINT(performance-no-int-to-ptr)
}

// A region of the rectangles of `shape`, made in one call.
HRGN RegionOf(const Region& shape) {
  const std::vector<RECT> rects = shape.Rectangles();
  // The buffer is the header followed directly by the rectangles. With three rectangles it is
  // sizeof(RGNDATAHEADER) plus 3 × 16 bytes.
  std::vector<std::uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(::RECT));
  RGNDATAHEADER header{};
  header.dwSize = sizeof(RGNDATAHEADER);
  header.iType = RDH_RECTANGLES;
  header.nCount = static_cast<DWORD>(rects.size());
  header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(::RECT));
  const RECT bounds = shape.Bounds();
  // rcBound is the shape's bounding box. The program's RECT is copied field by field into the
  // Windows RECT.
  header.rcBound = {bounds.left, bounds.top, bounds.right, bounds.bottom};
  // memcpy writes into the byte buffer without assuming that the header or the rectangles are
  // aligned there.
  std::memcpy(data.data(), &header, sizeof header);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const ::RECT r{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    std::memcpy(data.data() + sizeof header + i * sizeof r, &r, sizeof r);
  }
  // A null transform takes the rectangles as given. A failure returns null, which SetWindowShape
  // turns into a Failure.
  return ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                           reinterpret_cast<const RGNDATA*>(data.data()));
}

}  // namespace

// Only handles recorded in windows_ pass. Any other value, such as a handle after
// DestroyAllWindows, raises InvalidValue instead of reaching Windows.
HWND Win32System::Window(Hwnd window) const {
  const HWND handle = reinterpret_cast<HWND>(window);  // NOLINT(performance-no-int-to-ptr)
  if (windows_.count(handle) == 0) Fail(Failure::Kind::InvalidValue, "no such window");
  return handle;
}

// Registers each class name once and caches its atom in classes_. The destructor unregisters every
// cached name.
ATOM Win32System::WindowClass(const std::string& name) {
  const auto known = classes_.find(name);
  if (known != classes_.end()) return known->second;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  // Every class shares the static WindowProc, whatever its name.
  wc.lpfnWndProc = &Win32System::WindowProc;
  wc.hInstance = instance_;
  wc.hIcon = ::LoadIconA(instance_, ResourceName(kIconResource));
  wc.hIconSm = static_cast<HICON>(::LoadImageA(instance_, ResourceName(kIconResource), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXSMICON),
                                               ::GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = ::LoadCursorA(nullptr, ResourceName(kArrowCursor));
  wc.hbrBackground = nullptr;  // the picture covers everything; no erase, no flicker
  wc.lpszClassName = name.c_str();
  const ATOM atom = ::RegisterClassExA(&wc);
  if (atom == 0) Fail(Failure::Kind::Unreachable, "cannot register the window class");
  classes_[name] = atom;
  return atom;
}

Hwnd Win32System::CreateFormWindow(const WindowDesign& design) {
  // An empty className falls back to "TobbelinForm", so all unnamed designs share one
  // registration.
  const std::string className = design.className.empty() ? "TobbelinForm" : design.className;
  const ATOM atom = WindowClass(className);
  const DWORD style = design.borderless ? WS_POPUP : WS_POPUP | WS_CAPTION | WS_SYSMENU;
  // A tool window has no taskbar button. No-activate: neither a press nor the
  // move the program starts with one takes the focus from another program.
  const DWORD exStyle =
      WS_EX_NOACTIVATE | (design.taskbarButton ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW);
  ::RECT frame{design.x, design.y, design.x + design.width, design.y + design.height};
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  // AdjustWindowRectEx has grown the client rectangle to the outer frame, so the client area lands
  // at design.x, design.y with design's size. For a plain WS_POPUP the frame equals the client.
  // The last argument passes this object as the creation parameter.
  const HWND hwnd = ::CreateWindowExA(exStyle, ResourceName(atom), design.title.c_str(), style,
                                      frame.left, frame.top, frame.right - frame.left,
                                      frame.bottom - frame.top, nullptr, nullptr, instance_, this);
  if (hwnd == nullptr) Fail(Failure::Kind::Unreachable, "cannot create the window");
  // Recorded with no surface yet. PresentImage makes the surface when the first picture arrives.
  windows_[hwnd] = nullptr;
  // The dpi of the monitor the window starts on, which Scale reads. Windows without an entry fall
  // back to the system dpi.
  dpis_[hwnd] = WindowDpi(hwnd);
  return reinterpret_cast<Hwnd>(hwnd);
}

// The position is the client area's origin in screen pixels, not the frame's. This is the same
// point that design.x, design.y and MoveFormWindow use.
POINT Win32System::FormWindowPosition(Hwnd window) {
  ::POINT client{0, 0};
  if (::ClientToScreen(Window(window), &client) == 0) {
    Fail(Failure::Kind::Unreachable, "cannot read the window's position");
  }
  return {client.x, client.y};
}

bool Win32System::IsWindow(Hwnd window) {
  return windows_.count(reinterpret_cast<HWND>(window)) == 1;  // NOLINT(performance-no-int-to-ptr)
}

SIZE Win32System::WindowSize(Hwnd window) {
  ::RECT client{};
  if (::GetClientRect(Window(window), &client) == 0) {
    Fail(Failure::Kind::Unreachable, "cannot read the window's size");
  }
  return {client.right - client.left, client.bottom - client.top};
}

void Win32System::MakeTopmost(Hwnd window, bool activate) {
  // SWP_NOMOVE and SWP_NOSIZE make the zero position and size irrelevant, so only the z-order
  // changes. Without activate, the focus stays where it is.
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE);
  if (::SetWindowPos(Window(window), HWND_TOPMOST, 0, 0, 0, 0, flags) == 0) {
    Fail(Failure::Kind::Unreachable, "cannot keep the window above");
  }
}

// x, y name the client area's top-left corner, so the current frame-to-client offset is
// subtracted. For example, a frame at (100, 100) with its client at (108, 131), moved to (300,
// 300), puts the frame at (292, 269).
void Win32System::MoveFormWindow(Hwnd window, int x, int y) {
  const HWND hwnd = Window(window);
  ::RECT frame{};
  ::POINT client{0, 0};
  if (::GetWindowRect(hwnd, &frame) == 0 || ::ClientToScreen(hwnd, &client) == 0 ||
      ::SetWindowPos(hwnd, nullptr, x - (client.x - frame.left), y - (client.y - frame.top), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) == 0) {
    Fail(Failure::Kind::Unreachable, "cannot move the window");
  }
}

// width and height are client pixels. The frame size is derived from the window's current styles,
// so a borderless popup gets exactly those numbers.
void Win32System::ResizeFormWindow(Hwnd window, int width, int height) {
  const HWND hwnd = Window(window);
  ::RECT frame{0, 0, width, height};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrA(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrA(hwnd, GWL_EXSTYLE)));
  if (::SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) == 0) {
    Fail(Failure::Kind::Unreachable, "cannot resize the window");
  }
}

void Win32System::SetWindowShape(Hwnd window, const Region* shape) {
  const HWND hwnd = Window(window);
  // A null shape hands SetWindowRgn a null region, which makes the window rectangular again.
  const HRGN region = shape == nullptr ? nullptr : RegionOf(*shape);
  if (shape != nullptr && region == nullptr)
    Fail(Failure::Kind::Unreachable, "cannot make the shape");
  // The window owns the region from here on; a refused one is still ours.
  if (::SetWindowRgn(hwnd, region, TRUE) == 0) {
    if (region != nullptr) ::DeleteObject(region);
    Fail(Failure::Kind::Unreachable, "cannot shape the window");
  }
}

void Win32System::ShowFormWindow(Hwnd window) {
  // SW_SHOWNOACTIVATE shows the window without taking the focus, in line with the no-activate
  // extended style.
  const HWND hwnd = Window(window);
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ::UpdateWindow(hwnd);  // painted at once from the kept picture
}

void Win32System::PresentImage(Hwnd window, const Image& image, const RECT& changed) {
  const HWND hwnd = Window(window);
  // operator[] adds no entry here, because Window() has already confirmed that the handle is in
  // windows_.
  std::unique_ptr<Surface>& surface = windows_[hwnd];
  // The surface is replaced when there is none or the picture's size differs. Assigning the new
  // one frees the old bitmap.
  const bool fresh =
      !surface || surface->width() != image.width() || surface->height() != image.height();
  if (fresh) surface = std::make_unique<Surface>(image.width(), image.height());
  // A new surface takes the whole picture; afterwards only what changed.
  const ::RECT area = fresh ? ::RECT{0, 0, image.width(), image.height()}
                            : ::RECT{changed.left, changed.top, changed.right, changed.bottom};
  // After a size change from 300×200 to 320×200, the area is {0, 0, 320, 200}, even if changed
  // names less. The new surface has no earlier pixels to keep.
  surface->Copy(image, area);
  // That part at once, painted now rather than at the next idle moment.
  ::InvalidateRect(hwnd, &area, FALSE);
  ::UpdateWindow(hwnd);
}

// Iterates a copy of the handles rather than windows_ itself while DestroyWindow runs. Both maps
// are emptied afterwards, so Window() rejects every old handle.
void Win32System::DestroyAllWindows() {
  std::vector<HWND> handles;
  for (const auto& entry : windows_) handles.push_back(entry.first);
  for (const HWND hwnd : handles) ::DestroyWindow(hwnd);
  windows_.clear();
  dpis_.clear();
}

}  // namespace platform::win32
