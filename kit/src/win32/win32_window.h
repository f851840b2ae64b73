#pragma once
// The Win32 backend's native window: one top-level WS_POPUP window per skinned window, painted
// by the kit through a Direct2D canvas into a back buffer (a WIC bitmap the size of the window in
// device pixels) that is shown with UpdateLayeredWindow (per-pixel alpha, translucent windows)
// or BitBlt (opaque ones), only the dirty part each time. It holds no control of its own: every
// mouse, wheel, key, close, timer, activation and DPI change goes to the kit's window, and
// assistive technology reads the kit's controls through win32_accessible.h.
// UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "backend.h"
#include "com_ptr.h"
#include "win32_accessible.h"
#include "win32_canvas.h"
#include "win32_dib.h"
#include "win32_sdk.h"
#include "win32_tooltip.h"

namespace kit::detail {

// The work area of the monitor at (or nearest to) a point, in the logical pixels of a window
// at the system's scale: a window opens at that scale before it learns its monitor's.
Rect MonitorWorkAreaAt(Point screen);
// The work area of the primary monitor, in the same pixels.
Rect PrimaryMonitorWorkArea();

class Win32NativeWindow : public NativeWindow {
 public:
  Win32NativeWindow(NativeWindowEvents& events, const NativeWindowOptions& options);
  ~Win32NativeWindow() override;
  HWND Handle() const { return hwnd_; }
  bool Created() const { return hwnd_ != nullptr; }

  void Show(bool show) override;
  bool IsVisible() const override;
  void Minimize() override;
  void Restore() override;
  bool IsMinimized() const override;
  void BringToFront() override;
  void Activate() override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override;
  void SetTopmost(bool topmost) override;
  void Flash() override;
  bool SetIcon(int resourceId) override;
  std::u16string Title() const override;
  Size ClientSize() const override;
  void Resize(Size size) override;
  void MoveTo(Point screen) override;
  Rect FrameRect() const override;
  Point ClientToScreen(Point client) const override;
  void Invalidate(const Rect& rect) override;
  void SetCursor(Cursor cursor) override;
  bool StartSystemMove() override;
  bool SetTimer(std::uint32_t id, std::uint32_t periodMs) override;
  bool KillTimer(std::uint32_t id) override;
  void KillAllTimers() override;
  bool IsTranslucent() const override { return translucent_; }
  bool RenderToPng(const std::string& path) override;
  void AccessChanged(const Control& control, AccessChange change) override;

  // For tests: the window's tool tip, and every area put on the screen (device pixels; `whole`
  // when it was the whole window).
  const Win32ToolTip* ToolTip() const { return toolTip_.get(); }
  using PresentObserver = std::function<void(const RECT& area, bool whole)>;
  void ObservePresents(PresentObserver observer) { presentObserver_ = std::move(observer); }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Mouse(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT KeyDown(WPARAM wParam);
  void DpiChanged(UINT dpi, const RECT* suggested);

  int ToDevice(int logical) const;
  int ToLogical(int device) const;
  Point LogicalPoint(int x, int y) const;
  // The back buffer at the window's size; false when it cannot be made.
  bool EnsureBuffer();
  // Paints the dirty part into the back buffer; the device pixels painted, empty for none.
  RECT Render();
  // Paints the dirty part and shows it.
  void Flush();
  void Present(const RECT& device);
  void SchedulePaint();

  NativeWindowEvents* events_;
  HWND hwnd_ = nullptr;
  bool translucent_ = false;
  bool popup_ = false;
  double scale_ = 1.0;
  Size deviceSize_;
  Cursor cursor_ = Cursor::Arrow;
  bool tracking_ = false;
  bool paintPosted_ = false;
  Rect dirty_;
  std::set<std::uint32_t> timers_;
  std::unique_ptr<Win32ToolTip> toolTip_;
  PresentObserver presentObserver_;
  std::unique_ptr<Win32AccessTree> access_;  // what assistive technology reads of the window

  // The back buffer: a WIC bitmap with its Direct2D target, and a DIB section the screen takes
  // its pixels from.
  ComPtr<IWICBitmap> buffer_;
  ComPtr<ID2D1RenderTarget> target_;
  BitmapCache bitmaps_;
  std::unique_ptr<DibSection> dib_;
  bool presented_ = false;  // the layered window has had its first whole picture
  void ReleaseBuffer();
};

}  // namespace kit::detail
