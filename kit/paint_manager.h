#pragma once
// One per window: the control tree, lookup by name, the window's fonts and image cache,
// and the notification path from controls to the window. Each of those concerns lives in a
// class of its own (FontTable, ImageCache, InputRouter, LayoutDefaults); this class ties them
// to one window.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/accessible.h"
#include "kit/markup.h"
#include "kit/notify.h"
#include "kit/types.h"

namespace kit {

class Control;
class WindowImplBase;

namespace detail {
class Canvas;
class ControlServices;
class FontTable;
class InputRouter;
class WindowHost;
struct ImageCache;
struct LayoutDefaults;
}  // namespace detail

class PaintManager {
 public:
  explicit PaintManager(WindowImplBase* window = nullptr);
  ~PaintManager();
  PaintManager(const PaintManager&) = delete;
  PaintManager& operator=(const PaintManager&) = delete;

  WindowImplBase* GetWindow() const { return window_; }
  Control* GetRoot() const { return root_.get(); }

  // First control of the window with this name (case-insensitive), depth first; null if none.
  Control* FindControl(std::u16string_view name) const;
  // The same inside `parent`'s subtree (`parent` itself included).
  Control* FindSubControlByName(Control* parent, std::u16string_view name) const;
  template <typename T>
  T* Find(std::u16string_view name) const {
    return dynamic_cast<T*>(FindControl(name));
  }

  // Decodes `bytes` (PNG, JPEG, BMP, GIF) and keeps it under `name` in this window's cache.
  // Transparent pixels are laid over `transparentBackgroundArgb`. False when it cannot decode.
  bool AddImageFromBytes(const std::u16string& name, std::string_view bytes,
                         std::uint32_t transparentBackgroundArgb);
  bool RemoveImage(std::u16string_view name);
  bool HasImage(std::u16string_view name) const;

  // Sends a notification to the window's Notify (synchronously, on the UI thread).
  void SendNotify(Control* sender, std::u16string_view type, WParam wParam = 0, LParam lParam = 0);

  // Fonts of the window's layout files.
  void AddFont(int id, FontInfo font, bool isDefault);
  std::optional<FontInfo> GetFont(int id) const;  // -1 or unknown: the default font
  FontLookup Fonts() const;

  // ---- kit internals ----
  void AttachRoot(std::unique_ptr<Control> root);
  std::unique_ptr<Control> DetachRoot();
  void SetHost(detail::WindowHost* host);  // the window the controls are drawn in
  detail::WindowHost* Host() const { return host_; }
  // Text measuring, tickers and the clipboard for the controls: the host's, else the running
  // application's (a tree built without a window); null when there is neither.
  detail::ControlServices* Services() const;
  void SetServices(detail::ControlServices* services) { services_ = services; }
  // Asks the window to repaint `rect` (window coordinates).
  void Invalidate(const Rect& rect);
  // Draws the control tree into `dirty` of the window; `roundCorner` cuts the root's corners.
  void Paint(detail::Canvas& canvas, const Rect& dirty, Size roundCorner);
  detail::InputRouter& Input() { return *input_; }
  // Lays the root out again inside the client rectangle given last.
  void Relayout();
  void SetClientRect(Rect rect);
  Rect GetClientRect() const { return clientRect_; }
  detail::ImageCache& Images() { return *images_; }
  detail::LayoutDefaults& Defaults() { return *defaults_; }
  // Called by a control that is being destroyed: drops references to it.
  void ForgetControl(const Control* control);
  // Called by a control that was hidden, or that shows something else now (a list's recycled
  // row control bound to another row): the pointer, a press and the focus leave it.
  void ControlHidden(const Control* control);
  // Called by a control when something assistive technology reads of it changed: passed on to
  // the window's native window and to the observer.
  void AccessChanged(const Control& control, AccessChange change);
  // Sees every change as the backend does (tests; a tree without a window).
  using AccessObserver = std::function<void(const Control&, AccessChange)>;
  void SetAccessObserver(AccessObserver observer) { accessObserver_ = std::move(observer); }

 private:
  WindowImplBase* window_;
  std::unique_ptr<Control> root_;
  std::unique_ptr<detail::FontTable> fonts_;
  std::unique_ptr<detail::ImageCache> images_;
  std::unique_ptr<detail::LayoutDefaults> defaults_;
  std::unique_ptr<detail::InputRouter> input_;
  detail::WindowHost* host_ = nullptr;
  detail::ControlServices* services_ = nullptr;
  AccessObserver accessObserver_;
  Rect clientRect_;
  bool inLayout_ = false;
  bool layoutAgain_ = false;
};

}  // namespace kit
