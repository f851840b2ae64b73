/*
 * Wraps one Win32 popup-style window: it turns window messages into the kit's events and shows
 * what the kit paints. WndProc finds the object in the window's user data and passes messages to
 * Handle, which converts device pixels to logical ones and calls events_. Invalidate gathers dirty
 * areas and posts one paint message; Flush then renders through Direct2D into a WIC bitmap, copies
 * the result to a DIB and presents that. Opaque windows are shown by BitBlt and translucent ones
 * as layered windows. An event may destroy the object, so handlers make that call last.
 */
#include "win32_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry.h"
#include "kit/application.h"
#include "win32_graphics.h"

namespace kit::detail {
namespace {

// kit::kNativeWindowClass, as the system's wide characters.
const wchar_t* const kWindowClass = reinterpret_cast<const wchar_t*>(kNativeWindowClass);
// Posted to the window itself: paint what is dirty (layered windows get no WM_PAINT).
constexpr UINT kPaintMessage = WM_APP + 1;

// With a null window this is the screen's DPI; 96 stands in when nothing can be read.
UINT DpiOf(HWND hwnd) {
  // GetDpiForWindow exists from Windows 10 1607 on; the screen's DPI before that.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up at run time, once, because a direct import would keep the program from starting on a
  // system whose user32.dll lacks the function.
  static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpi && hwnd) {
    if (const UINT dpi = getDpi(hwnd)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The static makes registration happen once per process, with its outcome remembered. A class that
// already exists counts as success.
bool RegisterWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Without this style the system sends a second plain press instead of the double-click
    // messages Mouse translates.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window in WM_NCCREATE's caller
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

Key KeyOf(WPARAM vk) {
  switch (vk) {
    case VK_TAB:
      return Key::Tab;
    case VK_RETURN:
      return Key::Enter;
    case VK_ESCAPE:
      return Key::Escape;
    case VK_SPACE:
      return Key::Space;
    case VK_LEFT:
      return Key::Left;
    case VK_RIGHT:
      return Key::Right;
    case VK_UP:
      return Key::Up;
    case VK_DOWN:
      return Key::Down;
    case VK_HOME:
      return Key::Home;
    case VK_END:
      return Key::End;
    case VK_BACK:
      return Key::Backspace;
    case VK_DELETE:
      return Key::Delete;
    case VK_PRIOR:
      return Key::PageUp;
    case VK_NEXT:
      return Key::PageDown;
    case VK_F4:
      return Key::F4;
    default:
      return Key::Other;
  }
}

// The high bit of GetKeyState is "held down"; the low bit is the toggle state and is masked out.
bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

// If registration or creation fails, hwnd_ stays null and the object remains usable as an empty
// shell: the public methods test hwnd_ and do nothing or return an empty answer.
Win32NativeWindow::Win32NativeWindow(NativeWindowEvents& events, const NativeWindowOptions& options)
    : events_(&events), translucent_(options.translucent), popup_(options.popup) {
  if (!RegisterWindowClass()) return;
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  // A task bar entry that minimises and restores; popups have none.
  if (!popup_) style |= WS_MINIMIZEBOX | WS_SYSMENU;
  DWORD exStyle = 0;
  if (translucent_) exStyle |= WS_EX_LAYERED;
  if (popup_) exStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  auto* owner = static_cast<Win32NativeWindow*>(options.owner);
  // There is no window to ask yet, so the first size uses the screen's scale; it is corrected
  // below once the window has a monitor.
  scale_ = DpiOf(nullptr) / 96.0;
  const Size logical{std::max(1, options.size.cx), std::max(1, options.size.cy)};
  hwnd_ =
      CreateWindowExW(exStyle, kWindowClass, Wide(options.title).c_str(), style, 0, 0,
                      ToDevice(logical.cx), ToDevice(logical.cy), owner ? owner->Handle() : nullptr,
                      nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) return;
  // Both helpers exist before WndProc is installed, so message handlers use them without a null
  // test.
  toolTip_ = std::make_unique<Win32ToolTip>(hwnd_);
  access_ = std::make_unique<Win32AccessTree>(hwnd_, events, options.accessRole,
                                              [this] { return scale_; });
  // The object must be in the user data before the procedure is switched. Until then messages,
  // including those sent during creation, go to DefWindowProcW and no event reaches a half-built
  // object.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndProc));
  // The monitor the window landed on may have another scale than the system's.
  const double scale = DpiOf(hwnd_) / 96.0;
  // For example, a logical 200 x 100 created at scale 1.0 is 200 x 100 device pixels and grows to
  // 300 x 150 on a monitor at 1.5.
  if (scale != scale_) {
    scale_ = scale;
    SetWindowPos(hwnd_, nullptr, 0, 0, ToDevice(logical.cx), ToDevice(logical.cy),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  deviceSize_ = Size{ToDevice(logical.cx), ToDevice(logical.cy)};
}

Win32NativeWindow::~Win32NativeWindow() {
  // Cleared first, so messages sent while the helpers are torn down go to DefWindowProcW instead
  // of the kit.
  events_ = nullptr;
  toolTip_.reset();  // its window is owned by this one: gone before it
  access_.reset();   // a client that still holds an object finds it disconnected
  if (hwnd_) {
    KillAllTimers();
    // No message reaches this object from here on, not even those DestroyWindow sends.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  ReleaseBuffer();
}

LRESULT CALLBACK Win32NativeWindow::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The user data is null before the constructor sets it and after the destructor clears it.
  if (!self || !self->events_) return DefWindowProcW(hwnd, message, wParam, lParam);
  // A handler may destroy this object (the kit closes its window on a click): each one calls
  // the kit last and touches no member after it.
  return self->Handle(message, wParam, lParam);
}

LRESULT Win32NativeWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Claims the background is erased, so the system does not fill it before the picture is copied
    // and cause flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      // Render brings the DIB up to date; the copy below then covers the rectangle the system asks
      // for, even where nothing was dirty, as the DIB keeps the earlier picture.
      Render();
      if (dc && dib_ && !translucent_) {
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, dib_->Dc(), ps.rcPaint.left, ps.rcPaint.top,
               SRCCOPY);
      }
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case kPaintMessage:
      // Reset before painting, so an Invalidate made while the kit paints can post the next
      // message.
      paintPosted_ = false;
      Flush();
      return 0;
    case WM_SIZE:
      // Minimising reports a size of zero; skipping it keeps the last real size.
      if (wParam != SIZE_MINIMIZED) {
        const Size size{LOWORD(lParam), HIWORD(lParam)};
        if (size != deviceSize_) {
          deviceSize_ = size;
          // The extra pixel makes up for rounding down: 101 device pixels at scale 1.5 are 67.3
          // logical, rounded to 67, which would cover just 100.5 of them; 68 covers 102.
          Invalidate(Rect{0, 0, ToLogical(size.cx) + 1, ToLogical(size.cy) + 1});
        }
      }
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        const wchar_t* id = cursor_ == Cursor::Hand    ? IDC_HAND
                            : cursor_ == Cursor::IBeam ? IDC_IBEAM
                                                       : IDC_ARROW;
        ::SetCursor(LoadCursorW(nullptr, id));
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
      return Mouse(message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Zero means the kit used the key and may have destroyed this object, so nothing more is
      // touched. An unused key goes on to DefWindowProcW, which turns Alt+F4 into WM_CLOSE.
      if (KeyDown(wParam) == 0) return 0;
      break;
    case WM_CHAR: {
      const auto c = static_cast<char16_t>(wParam);
      // Control characters and the space came with their key already.
      if (c < 0x20 || c == u' ' || c == 0x7F) return 0;
      KeyEvent key;
      // A character outside the basic plane arrives as two WM_CHAR messages, so the kit gets its
      // surrogates in two events.
      key.text = std::u16string(1, c);
      events_->OnKey(key);
      return 0;
    }
    case WM_CLOSE:
      // Alt+F4 and the task bar's close: the kit's window decides.
      events_->OnCloseRequest();
      return 0;
    case WM_TIMER:
      // Compared at full width before the cast below: on 64-bit the tip's id is 1 << 32, which
      // would be cut to 0 and look like a kit timer.
      if (wParam == Win32ToolTip::kTimerId) {
        toolTip_->OnTimer();
        return 0;
      }
      events_->OnTimer(static_cast<std::uint32_t>(wParam));
      return 0;
    case WM_ACTIVATE: {
      const bool active = LOWORD(wParam) != WA_INACTIVE;
      // The tip is hidden before the kit hears of it, since toolTip_ may be gone afterwards.
      if (!active) toolTip_->Leave();
      // A popup may close on it and destroy this object: the last call.
      events_->OnActivation(active);
      return 0;
    }
    case WM_DPICHANGED:
      DpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_GETOBJECT:
      // A zero answer means the request is not one for the access tree, and the system's default
      // handling takes it.
      if (const LRESULT object = access_->OnGetObject(wParam, lParam)) return object;
      break;
    case Win32AccessTree::kGoneMessage:
      access_->AnnounceGone(static_cast<LONG>(lParam));
      return 0;
    case Win32AccessTree::kDefaultActionMessage:
      // A click's handler may destroy this object: the last call.
      access_->RunDefaultAction(static_cast<LONG>(lParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// Rounds down rather than towards zero, so points just outside stay outside: at scale 1.5, x = -1
// gives -0.67 and so -1, where truncation would give 0, inside the window.
Point Win32NativeWindow::LogicalPoint(int x, int y) const {
  return Point{static_cast<int>(std::floor(x / scale_)), static_cast<int>(std::floor(y / scale_))};
}

LRESULT Win32NativeWindow::Mouse(UINT message, WPARAM wParam, LPARAM lParam) {
  // The coordinates are signed 16-bit values: with the mouse captured, a pointer left of the
  // window gives 0xFFFF, which must read as -1 and not 65535.
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  PointerEvent event;
  event.pos = LogicalPoint(x, y);
  switch (message) {
    case WM_MOUSEMOVE:
      // The system's tracking request is spent once it has sent WM_MOUSELEAVE, so it is made again
      // on the first move after each leave.
      if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
        tracking_ = TrackMouseEvent(&track) != FALSE;
      }
      event.action = PointerAction::Move;
      if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0) {
        toolTip_->Dismiss();  // no tips while a button is held (a drag)
      } else {
        POINT screen{x, y};
        ::ClientToScreen(hwnd_, &screen);
        toolTip_->PointerAt(events_->ToolTipAt(event.pos), screen);
      }
      break;
    case WM_MOUSELEAVE:
      tracking_ = false;
      toolTip_->Leave();
      // The message carries no position, so the event is replaced as a whole, dropping the point
      // computed above.
      event = PointerEvent{PointerAction::Leave, {}, MouseButton::None, 0};
      break;
    case WM_MOUSEWHEEL: {
      toolTip_->Dismiss();
      // Unlike the other mouse messages, the wheel's position is in screen coordinates, so the one
      // computed above is replaced.
      POINT screen{x, y};
      ::ScreenToClient(hwnd_, &screen);
      event.pos = LogicalPoint(screen.x, screen.y);
      event.action = PointerAction::Wheel;
      // Signed: positive when turned away from the user, negative towards them, usually in steps
      // of 120.
      event.wheelDelta = static_cast<short>(HIWORD(wParam));
      break;
    }
    default: {
      const bool left =
          message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK;
      const bool right =
          message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK;
      event.button = left ? MouseButton::Left : right ? MouseButton::Right : MouseButton::Middle;
      if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP) {
        event.action = PointerAction::Release;
        // The release outside the window still came here: the capture ends with the last button.
        if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) ReleaseCapture();
      } else {
        toolTip_->Dismiss();
        event.action =
            message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN
                ? PointerAction::Press
                : PointerAction::DoubleClick;
        // Capture sends the release here even when it happens outside the window. A double click
        // needs it too, because its message takes the place of the second press.
        SetCapture(hwnd_);
      }
      break;
    }
  }
  // The kit may destroy this object here, so the tip, the capture and the tracking flag are all
  // dealt with before.
  events_->OnPointer(event);
  return 0;
}

LRESULT Win32NativeWindow::KeyDown(WPARAM wParam) {
  KeyEvent key;
  key.key = KeyOf(wParam);
  key.ctrl = Down(VK_CONTROL);
  key.shift = Down(VK_SHIFT);
  key.alt = Down(VK_MENU);
  // The space's text travels with its key, because WM_CHAR drops spaces; sending it in both places
  // would type it twice.
  if (key.key == Key::Space) key.text = u" ";
  // The virtual-key codes of the letters are their capital ASCII codes, so letter is upper case
  // whether Shift is held or not.
  if (wParam >= 'A' && wParam <= 'Z') key.letter = static_cast<char16_t>(wParam);
  toolTip_->Dismiss();
  // The kit's window may close (a popup on Escape) and destroy this object: the last call.
  if (events_->OnKey(key)) return 0;
  return 1;  // not used: the system's handling (Alt+F4 closes)
}

void Win32NativeWindow::DpiChanged(UINT dpi, const RECT* suggested) {
  // The scale is set before the window is resized, because the WM_SIZE sent by SetWindowPos
  // already converts with it.
  scale_ = (dpi > 0 ? dpi : 96) / 96.0;
  // EnsureBuffer compares sizes, not scales. If the new DPI left the size unchanged, the old
  // target and its old DPI would be kept without this.
  ReleaseBuffer();
  if (suggested) {
    SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  presented_ = false;
  dirty_ = Rect{0, 0, ToLogical(deviceSize_.cx) + 1, ToLogical(deviceSize_.cy) + 1};
  SchedulePaint();
  events_->OnDpiChanged();
}

// Rounds to the nearest pixel: at scale 1.25, 3 becomes 3.75 and so 4, and ToLogical takes 4 back
// to 3.2 and so 3.
int Win32NativeWindow::ToDevice(int logical) const {
  return static_cast<int>(std::lround(logical * scale_));
}

int Win32NativeWindow::ToLogical(int device) const {
  return static_cast<int>(std::lround(device / scale_));
}

// bitmaps_ is handed to the canvas together with target_, so the two are emptied together; the
// target is let go before the WIC bitmap it draws into.
void Win32NativeWindow::ReleaseBuffer() {
  bitmaps_.Clear();
  target_.Reset();
  buffer_.Reset();
  dib_.reset();
}

// Makes the target, the WIC bitmap and the DIB on first use and again when the client size
// changes. On true all three exist at that size; on a failed creation all are released, so the
// next call starts afresh.
bool Win32NativeWindow::EnsureBuffer() {
  RECT client{};
  if (!hwnd_ || !GetClientRect(hwnd_, &client)) return false;
  // A bitmap cannot have a side of zero, so an empty client area still gets one pixel.
  const int width = std::max<int>(1, client.right - client.left);
  const int height = std::max<int>(1, client.bottom - client.top);
  if (target_ && dib_ && dib_->Width() == width && dib_->Height() == height) return true;
  ReleaseBuffer();
  Graphics& g = Gfx();
  if (!g.wic || !g.d2d) return false;
  if (FAILED(g.wic->CreateBitmap(static_cast<UINT>(width), static_cast<UINT>(height),
                                 GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                                 buffer_.Put())))
    return false;
  D2D1_RENDER_TARGET_PROPERTIES props{};
  props.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
  props.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  // Logical pixels are Direct2D's DIPs: the target's DPI carries the window's scale.
  props.dpiX = props.dpiY = static_cast<float>(96.0 * scale_);
  props.usage = D2D1_RENDER_TARGET_USAGE_NONE;
  props.minLevel = D2D1_FEATURE_LEVEL_DEFAULT;
  if (FAILED(g.d2d->CreateWicBitmapRenderTarget(buffer_.Get(), &props, target_.Put()))) {
    ReleaseBuffer();
    return false;
  }
  dib_ = std::make_unique<DibSection>(width, height);
  if (!dib_->Valid()) {
    ReleaseBuffer();
    return false;
  }
  // New buffers hold no picture, so the next present must be a full one and everything needs
  // painting.
  presented_ = false;
  dirty_ = Rect{0, 0, ToLogical(width) + 1, ToLogical(height) + 1};
  return true;
}

// Paints the dirty area and returns the device rectangle that changed in the DIB, or an empty one
// when there is nothing to show.
RECT Win32NativeWindow::Render() {
  RECT none{0, 0, 0, 0};
  if (!events_ || !EnsureBuffer()) return none;
  const Rect whole{0, 0, ToLogical(dib_->Width()) + 1, ToLogical(dib_->Height()) + 1};
  const Rect dirty = Intersect(dirty_, whole);
  // Emptied before the kit paints, so areas invalidated from within OnPaint are kept for the next
  // round.
  dirty_ = Rect{};
  if (dirty.IsEmpty()) return none;
  target_->BeginDraw();
  target_->SetTransform(D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0});
  const D2D1_RECT_F area = RectOf(dirty);
  // Clear respects this clip, so just the dirty part is wiped to transparent and the rest of the
  // earlier picture stays.
  target_->PushAxisAlignedClip(area, D2D1_ANTIALIAS_MODE_ALIASED);
  target_->Clear(D2D1_COLOR_F{0, 0, 0, 0});
  {
    D2DCanvas canvas(*target_.Get(), scale_, bitmaps_);
    canvas.Save();
    canvas.ClipRect(dirty);
    events_->OnPaint(canvas, dirty);
    canvas.Restore();
  }
  target_->PopAxisAlignedClip();
  // Direct2D has lost the target and the drawing with it: the buffers are dropped and the whole
  // window is painted again on the next posted message.
  if (target_->EndDraw() == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
    ReleaseBuffer();
    dirty_ = whole;
    SchedulePaint();
    return none;
  }
  // The painted rows, from the back buffer into the DIB the screen is shown from.
  RECT device{std::max(0, static_cast<int>(std::floor(dirty.left * scale_))),
              std::max(0, static_cast<int>(std::floor(dirty.top * scale_))),
              std::min(dib_->Width(), static_cast<int>(std::ceil(dirty.right * scale_))),
              std::min(dib_->Height(), static_cast<int>(std::ceil(dirty.bottom * scale_)))};
  if (device.right <= device.left || device.bottom <= device.top) return none;
  const WICRect lockRect{device.left, device.top, device.right - device.left,
                         device.bottom - device.top};
  ComPtr<IWICBitmapLock> lock;
  if (FAILED(buffer_->Lock(&lockRect, WICBitmapLockRead, lock.Put()))) return none;
  UINT stride = 0, bytes = 0;
  BYTE* data = nullptr;
  if (FAILED(lock->GetStride(&stride)) || FAILED(lock->GetDataPointer(&bytes, &data)) || !data)
    return none;
  // The lock's pointer starts at the locked rectangle's corner, while a DIB row starts at the
  // window's left edge, hence the offset of 4 bytes per pixel on one side only. Rows are copied
  // singly because the bitmap's stride may be wider than the rectangle.
  const std::size_t rowBytes = static_cast<std::size_t>(lockRect.Width) * 4;
  for (int y = 0; y < lockRect.Height; ++y) {
    std::memcpy(dib_->Row(device.top + y) + static_cast<std::size_t>(device.left) * 4,
                data + static_cast<std::size_t>(y) * stride, rowBytes);
  }
  return device;
}

void Win32NativeWindow::Flush() {
  const RECT painted = Render();
  if (painted.right > painted.left) Present(painted);
}

// Shows a device rectangle of the DIB and tells the observer what was shown and whether it was the
// whole window.
void Win32NativeWindow::Present(const RECT& device) {
  if (!dib_) return;
  const RECT whole{0, 0, dib_->Width(), dib_->Height()};
  if (!translucent_) {
    if (HDC dc = GetDC(hwnd_)) {
      BitBlt(dc, device.left, device.top, device.right - device.left, device.bottom - device.top,
             dib_->Dc(), device.left, device.top, SRCCOPY);
      ReleaseDC(hwnd_, dc);
      if (presentObserver_) presentObserver_(device, EqualRect(&device, &whole) != FALSE);
    }
    return;
  }
  SIZE size{dib_->Width(), dib_->Height()};
  POINT source{0, 0};
  // Full constant opacity with per-pixel alpha, which expects premultiplied colours, as the target
  // produces. No destination point is given, so the window stays where it is.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UPDATELAYEREDWINDOWINFO info{};
  info.cbSize = sizeof(info);
  info.psize = &size;
  info.hdcSrc = dib_->Dc();
  info.pptSrc = &source;
  info.pblend = &blend;
  info.dwFlags = ULW_ALPHA;
  // Only the dirty part once the window has its whole picture (the spinner repaints a corner).
  info.prcDirty = presented_ ? &device : nullptr;
  // If the update of the dirty part fails, it is tried again with the whole picture. The lambda
  // leaves prcDirty null, and the observer call below relies on that to report a full update.
  if (UpdateLayeredWindowIndirect(hwnd_, &info) || (info.prcDirty != nullptr && [&] {
        info.prcDirty = nullptr;
        return UpdateLayeredWindowIndirect(hwnd_, &info) != FALSE;
      }())) {
    presented_ = true;
    if (presentObserver_)
      presentObserver_(info.prcDirty ? device : whole, info.prcDirty == nullptr);
  }
}

void Win32NativeWindow::SchedulePaint() {
  // One posted message serves any number of Invalidate calls. If posting fails, the flag stays
  // false and the next call tries again.
  if (paintPosted_ || !hwnd_) return;
  paintPosted_ = PostMessageW(hwnd_, kPaintMessage, 0, 0) != FALSE;
}

void Win32NativeWindow::Invalidate(const Rect& rect) {
  if (rect.IsEmpty() || !hwnd_) return;
  dirty_ = Union(dirty_, rect);
  SchedulePaint();
}

void Win32NativeWindow::Show(bool show) {
  if (!hwnd_) return;
  if (show) {
    // A layered window shows nothing before its first picture.
    Flush();
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
  } else {
    toolTip_->Leave();
    ShowWindow(hwnd_, SW_HIDE);
  }
}

bool Win32NativeWindow::IsVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }

void Win32NativeWindow::Minimize() {
  if (hwnd_) ShowWindow(hwnd_, SW_MINIMIZE);
}

void Win32NativeWindow::Restore() {
  if (hwnd_) ShowWindow(hwnd_, SW_RESTORE);
}

bool Win32NativeWindow::IsMinimized() const { return hwnd_ && IsIconic(hwnd_); }

void Win32NativeWindow::BringToFront() {
  if (!hwnd_) return;
  // Restoring comes first, as a minimised window raised in the order would still be just a task
  // bar button.
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  if (!IsWindowVisible(hwnd_)) Show(true);
  BringWindowToTop(hwnd_);
  SetForegroundWindow(hwnd_);
}

void Win32NativeWindow::Activate() {
  if (hwnd_) SetForegroundWindow(hwnd_);
}

void Win32NativeWindow::SetEnabled(bool enabled) {
  if (hwnd_) EnableWindow(hwnd_, enabled);
}

bool Win32NativeWindow::IsEnabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

void Win32NativeWindow::SetTopmost(bool topmost) {
  if (hwnd_)
    SetWindowPos(hwnd_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32NativeWindow::Flash() {
  if (!hwnd_) return;
  // Flashes the task bar button until the window comes to the foreground; the zero timeout means
  // the cursor's blink rate.
  FLASHWINFO flash{sizeof(flash), hwnd_, FLASHW_TRAY | FLASHW_TIMERNOFG, 3, 0};
  FlashWindowEx(&flash);
}

bool Win32NativeWindow::SetIcon(int resourceId) {
  if (!hwnd_) return false;
  HINSTANCE module = GetModuleHandleW(nullptr);
  // Shared icons belong to the system's cache: nothing to release.
  auto load = [&](int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                         GetSystemMetrics(metricX), GetSystemMetrics(metricY),
                                         LR_DEFAULTCOLOR | LR_SHARED));
  };
  HICON big = load(SM_CXICON, SM_CYICON);
  // Without the large icon nothing is changed; a missing small one is replaced by the large one
  // below.
  if (!big) return false;
  HICON small = load(SM_CXSMICON, SM_CYSMICON);
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small ? small : big));
  return true;
}

std::u16string Win32NativeWindow::Title() const {
  if (!hwnd_) return {};
  // GetWindowTextW counts the terminating null in its limit, so "abc" needs room for 4; it returns
  // 3, and the resize drops the null.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return FromWide(text);
}

Size Win32NativeWindow::ClientSize() const {
  RECT client{};
  if (!hwnd_ || !GetClientRect(hwnd_, &client)) return {};
  return Size{ToLogical(client.right - client.left), ToLogical(client.bottom - client.top)};
}

void Win32NativeWindow::Resize(Size size) {
  if (hwnd_)
    SetWindowPos(hwnd_, nullptr, 0, 0, ToDevice(std::max(1, size.cx)),
                 ToDevice(std::max(1, size.cy)), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32NativeWindow::MoveTo(Point screen) {
  if (hwnd_)
    SetWindowPos(hwnd_, nullptr, ToDevice(screen.x), ToDevice(screen.y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect Win32NativeWindow::FrameRect() const {
  RECT r{};
  if (!hwnd_ || !GetWindowRect(hwnd_, &r)) return {};
  return Rect{ToLogical(r.left), ToLogical(r.top), ToLogical(r.right), ToLogical(r.bottom)};
}

namespace {

// The monitor's area without the task bar, in logical pixels at the screen's scale: a right edge
// of 1920 at 120 DPI is 1920 / 1.25 = 1536. Empty when the monitor cannot be read.
Rect LogicalWorkArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return {};
  const double scale = DpiOf(nullptr) / 96.0;
  const auto logical = [scale](LONG device) {
    return static_cast<int>(std::lround(device / scale));
  };
  return Rect{logical(info.rcWork.left), logical(info.rcWork.top), logical(info.rcWork.right),
              logical(info.rcWork.bottom)};
}

}  // namespace

Rect MonitorWorkAreaAt(Point screen) {
  const double scale = DpiOf(nullptr) / 96.0;
  const POINT device{static_cast<LONG>(std::lround(screen.x * scale)),
                     static_cast<LONG>(std::lround(screen.y * scale))};
  // A point on no monitor gets the work area of the nearest one.
  return LogicalWorkArea(MonitorFromPoint(device, MONITOR_DEFAULTTONEAREST));
}

Rect PrimaryMonitorWorkArea() {
  // The primary monitor is the one that holds the origin of the virtual screen.
  return LogicalWorkArea(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

Point Win32NativeWindow::ClientToScreen(Point client) const {
  if (!hwnd_) return client;
  POINT p{ToDevice(client.x), ToDevice(client.y)};
  ::ClientToScreen(hwnd_, &p);
  return Point{ToLogical(p.x), ToLogical(p.y)};
}

void Win32NativeWindow::SetCursor(Cursor cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  POINT p{};
  RECT client{};
  // Shown at once when the pointer is over the window; WM_SETCURSOR keeps it there.
  if (hwnd_ && GetCursorPos(&p) && ::ScreenToClient(hwnd_, &p) && GetClientRect(hwnd_, &client) &&
      PtInRect(&client, p)) {
    // Goes through Handle like the system's own message, so the choice of cursor shape stays in
    // one place.
    SendMessageW(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(HTCLIENT, 0));
  }
}

bool Win32NativeWindow::StartSystemMove() {
  // The system's move loop would swallow the button's release, which the kit's input routing
  // waits for: the kit moves the window itself.
  return false;
}

bool Win32NativeWindow::SetTimer(std::uint32_t id, std::uint32_t periodMs) {
  if (!hwnd_ || !events_) return false;
#ifndef _WIN64
  if (id == Win32ToolTip::kTimerId) return false;  // the tool tip's
#endif
  // Setting an id that is already running replaces its timer. Periods below the system's minimum
  // are raised to it.
  if (::SetTimer(hwnd_, id, std::max<std::uint32_t>(USER_TIMER_MINIMUM, periodMs), nullptr) == 0)
    return false;
  timers_.insert(id);
  return true;
}

bool Win32NativeWindow::KillTimer(std::uint32_t id) {
  // Ids the kit did not set are refused, so the tool tip's timer, which is not in timers_, cannot
  // be stopped from here.
  if (!hwnd_ || timers_.erase(id) == 0) return false;
  ::KillTimer(hwnd_, id);
  return true;
}

void Win32NativeWindow::KillAllTimers() {
  if (hwnd_)
    for (std::uint32_t id : timers_) ::KillTimer(hwnd_, id);
  timers_.clear();
}

void Win32NativeWindow::AccessChanged(const Control& control, AccessChange change) {
  if (access_) access_->Changed(control, change);
}

bool Win32NativeWindow::RenderToPng(const std::string& path) {
  if (!hwnd_ || !EnsureBuffer()) return false;
  // Paints what is still pending, so the file shows the current state. The picture is taken from
  // the back buffer, not the screen, and can be saved while the window is hidden.
  Flush();
  IWICImagingFactory* wic = Gfx().wic.Get();
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IWICBitmapSource> straight;
  // The order matters: the encoder needs the opened stream, and the frame needs the initialised
  // encoder. The first failure ends the chain.
  if (!wic || FAILED(wic->CreateStream(stream.Put())) ||
      FAILED(stream->InitializeFromFilename(WideFromUtf8(path).c_str(), GENERIC_WRITE)) ||
      FAILED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put())) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.Put(), nullptr)) || FAILED(frame->Initialize(nullptr)))
    return false;
  // PNG holds straight alpha; the back buffer is premultiplied.
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, buffer_.Get(), straight.Put())))
    return false;
  UINT width = 0, height = 0;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // The frame must be committed before its encoder, or the file is left incomplete.
  return SUCCEEDED(straight->GetSize(&width, &height)) &&
         SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
         SUCCEEDED(frame->WriteSource(straight.Get(), nullptr)) && SUCCEEDED(frame->Commit()) &&
         SUCCEEDED(encoder->Commit());
}

}  // namespace kit::detail
