#include "window_host.h"

#include "kit/window.h"
#include "painter.h"
#include "popup_rules.h"
#include "work_area.h"

#include <algorithm>
#include <cmath>

namespace kit::detail {

// What assistive technology reads of a scaled window: the controls' rectangles in the native
// window's coordinates, as every other of its coordinates are.
class WindowHost::ScaledAccess : public AccessibleTree {
 public:
  ScaledAccess(WindowHost& host, AccessibleTree& tree) : host_(host), tree_(tree) {}
  std::u16string WindowName() override { return tree_.WindowName(); }
  std::vector<Control*> Children(const Control* parent) override { return tree_.Children(parent); }
  Control* Parent(const Control& control) override { return tree_.Parent(control); }
  Control* HitTest(Point client) override { return tree_.HitTest(host_.FromNative(client)); }
  Control* Focus() override { return tree_.Focus(); }
  AccessInfo Info(const Control& control) override {
    AccessInfo info = tree_.Info(control);
    if (!info.bounds.IsEmpty()) info.bounds = host_.ToNative(info.bounds);
    return info;
  }
  bool DoDefaultAction(Control& control) override { return tree_.DoDefaultAction(control); }

 private:
  WindowHost& host_;
  AccessibleTree& tree_;
};

WindowHost::WindowHost(WindowImplBase* window, const DialogBuilder::WindowAttributes& attributes,
                       const Options& options)
    : window_(window),
      services_(*Backend::Get()),
      attributes_(attributes),
      messages_(std::make_shared<UiInbox>()) {
  Backend& backend = *Backend::Get();
  const bool composites = backend.WindowSystemComposites();
  drawShadow_ = !attributes_.shadowImage.empty() && composites;
  NativeWindowOptions native;
  // Rounded corners and a shadow need blending; without it the window is drawn opaque.
  native.translucent = composites && (attributes_.bkTrans || drawShadow_);
  native.popup = options.popup;
  popup_ = options.popup;
  dialog_ = options.owner && !options.popup;
  native.title = options.title;
  native.className = options.className;
  native.owner = options.owner ? options.owner->native_.get() : nullptr;
  // A window that belongs to another (the order history) is read as that window's dialog.
  native.accessRole = options.owner && !options.popup ? AccessRole::Dialog : AccessRole::Window;
  const Size size = attributes_.size;
  // The layout's size includes the shadow margin on every side; the content keeps its size when
  // the border replaces the shadow.
  const int trim = std::max(0, attributes_.shadowSize) - FrameMargin();
  const Size layout{(size.cx > 0 ? size.cx : 400) - 2 * trim,
                    (size.cy > 0 ? size.cy : 300) - 2 * trim};
  // The screen it opens on: its owner's (a popup, the history window) or the primary one.
  WindowHost* owner = options.owner;
  const Rect work = owner ? WorkAreaAround(owner->native_->FrameRect()) : detail::PrimaryWorkArea();
  scale_ = FitScale(layout, work);
  // An owned window and its popups match their owner, so a list lines up with its combo.
  if (owner) scale_ = std::min(scale_, owner->scale_);
  if (scale_ < 1.0) scaledAccess_ = std::make_unique<ScaledAccess>(*this, accessTree_);
  native.size = ToNative(layout);
  native_ = backend.CreateNativeWindow(*this, native);
  messages_->Open();
}

WindowHost::~WindowHost() {
  Forget();
  native_.reset();
}

void WindowHost::Forget() {
  messages_->Close();
  if (native_) native_->KillAllTimers();
  window_ = nullptr;
}

InputRouter* WindowHost::Router() const {
  return window_ ? &window_->GetPaintManager().Input() : nullptr;
}

int WindowHost::FrameMargin() const {
  const int shadow = std::max(0, attributes_.shadowSize);
  if (drawShadow_ || shadow == 0) return shadow;
  return 1;
}

int WindowHost::ToNative(int layout) const {
  return static_cast<int>(std::lround(layout * scale_));
}

Size WindowHost::ToNative(Size layout) const {
  return Size{ToNative(layout.cx), ToNative(layout.cy)};
}

Rect WindowHost::ToNative(const Rect& layout) const {
  if (scale_ == 1.0) return layout;
  // Outward, so that a repaint covers every native pixel the part touches.
  return Rect{static_cast<int>(std::floor(layout.left * scale_)),
              static_cast<int>(std::floor(layout.top * scale_)),
              static_cast<int>(std::ceil(layout.right * scale_)),
              static_cast<int>(std::ceil(layout.bottom * scale_))};
}

Point WindowHost::FromNative(Point native) const {
  if (scale_ == 1.0) return native;
  return Point{static_cast<int>(std::floor(native.x / scale_)),
               static_cast<int>(std::floor(native.y / scale_))};
}

Rect WindowHost::FromNative(const Rect& native) const {
  if (scale_ == 1.0) return native;
  return Rect{static_cast<int>(std::floor(native.left / scale_)),
              static_cast<int>(std::floor(native.top / scale_)),
              static_cast<int>(std::ceil(native.right / scale_)),
              static_cast<int>(std::ceil(native.bottom / scale_))};
}

Size WindowHost::ClientSize() const {
  if (!native_) return Size{};
  const Size native = native_->ClientSize();
  if (scale_ == 1.0) return native;
  return Size{static_cast<int>(std::lround(native.cx / scale_)),
              static_cast<int>(std::lround(native.cy / scale_))};
}

Rect WindowHost::ClientRect() const {
  const int s = FrameMargin();
  const Size size = ClientSize();
  return Rect{s, s, std::max(s, size.cx - s), std::max(s, size.cy - s)};
}

Point WindowHost::ClientToScreen(Point client) const {
  return native_->ClientToScreen(Point{ToNative(client.x), ToNative(client.y)});
}

void WindowHost::Invalidate(const Rect& rect) {
  if (!rect.IsEmpty()) native_->Invalidate(ToNative(rect));
}

void WindowHost::ResizeClient(Size size) { native_->Resize(ToNative(size)); }

AccessibleTree* WindowHost::Accessibility() {
  if (scaledAccess_) return scaledAccess_.get();
  return &accessTree_;
}

bool WindowHost::InCaption(Point pos) const {
  const Rect& c = attributes_.caption;
  if (c.bottom <= 0) return false;
  const Rect client = ClientRect();
  const int width = ClientSize().cx;
  // The caption is measured from the window's top; its right edge counts from the right.
  return pos.y >= c.top && pos.y < c.bottom && pos.x >= c.left && pos.x < width - c.right &&
         pos.x >= client.left && pos.x < client.right;
}

void WindowHost::OnPaint(Canvas& canvas, const Rect& nativeDirty) {
  if (!window_) return;
  if (scale_ != 1.0) {
    canvas.Save();
    canvas.Scale(scale_);
  }
  PaintLayout(canvas, FromNative(nativeDirty));
  if (scale_ != 1.0) canvas.Restore();
}

void WindowHost::PaintLayout(Canvas& canvas, const Rect& dirty) {
  const Size size = ClientSize();
  const Rect whole{0, 0, size.cx, size.cy};
  const Rect content = ClientRect();
  std::uint32_t fill =
      attributes_.bkColor ? attributes_.bkColor : (attributes_.bkTrans ? 0u : 0xFFFFFFFFu);
  PaintManager& manager = window_->GetPaintManager();
  if (!native_->IsTranslucent()) {
    // Opaque window: every pixel is painted, the frame in the border colour.
    canvas.FillRect(whole, FrameMargin() > 0 ? attributes_.borderColor : 0xFFFFFFFFu);
    canvas.FillRect(content, (fill >> 24) == 0 ? 0xFFFFFFFFu : fill);
  } else {
    if (drawShadow_) {
      Painter painter(canvas, &manager, whole);
      painter.DrawImage(attributes_.shadowImage);
    }
    if ((fill >> 24) != 0) canvas.FillRoundRect(content, attributes_.roundCorner, fill);
  }
  manager.Paint(canvas, dirty, attributes_.roundCorner);
}

void WindowHost::OnPointer(const PointerEvent& event) {
  PointerEvent layout = event;
  layout.pos = FromNative(event.pos);
  if (InputRouter* router = Router()) router->OnPointer(layout);
}

bool WindowHost::OnKey(const KeyEvent& event) {
  InputRouter* router = Router();
  const bool used = router && router->OnKey(event);
  if (popup_ && window_ && PopupCloses(PopupInput{PopupInput::Kind::Key, event.key, used, false})) {
    OnCloseRequest();
    return true;
  }
  // Escape that no control took closes a dialog as its close button does; the main window
  // stays (closing it ends the program, which asks first and is not a key's business).
  if (!used && dialog_ && window_ && event.key == Key::Escape && !event.ctrl && !event.alt &&
      !event.shift) {
    OnCloseRequest();
    return true;
  }
  return used;
}

void WindowHost::OnCloseRequest() {
  // Alt+F4 and the window manager's close become the system close command; the window decides.
  if (window_) window_->Dispatch(kWmSysCommand, kScClose, 0);
}

void WindowHost::OnTimer(std::uint32_t id) {
  if (window_) window_->Dispatch(kWmTimer, id, 0);
}

void WindowHost::OnActivation(bool active) {
  if (active)
    FocusOnArrival(away_);
  else
    away_ = true;
  // Closing may release this host: nothing after it.
  if (popup_ && window_ &&
      PopupCloses(PopupInput{PopupInput::Kind::Activation, Key::Other, false, active}))
    OnCloseRequest();
}

void WindowHost::FocusOnArrival(bool returned) {
  InputRouter* router = Router();
  if (!router) return;
  const bool tellAgain = returned && away_;
  if (returned) away_ = false;
  if (!router->Focused())
    router->FocusOnArrival(AccessRoot());
  else if (tellAgain)
    router->AnnounceFocus();
}

std::u16string WindowHost::AccessName() const {
  if (window_ && !window_->GetAccessName().empty()) return window_->GetAccessName();
  std::u16string shown = CaptionText(AccessRoot(), [this](const Rect& r) {
    return InCaption(Point{(r.left + r.right) / 2, r.top});
  });
  return shown.empty() ? native_->Title() : shown;
}

void WindowHost::OnDpiChanged() {
  // Pictures are picked for the new density when painted.
  const Size size = native_->ClientSize();
  native_->Invalidate(Rect{0, 0, size.cx, size.cy});
}

std::u16string WindowHost::ToolTipAt(Point pos) {
  InputRouter* router = Router();
  return router ? router->ToolTipAt(FromNative(pos)) : std::u16string();
}

Control* WindowHost::AccessRoot() const {
  return window_ ? window_->GetPaintManager().GetRoot() : nullptr;
}

void WindowHost::SetCursor(Cursor cursor) { native_->SetCursor(cursor); }

void WindowHost::WindowPointer(const PointerEvent& event) {
  switch (event.action) {
    case PointerAction::Press: {
      if (!InCaption(event.pos)) return;
      // Let the window system move the window where it can; otherwise follow the mouse.
      if (native_->StartSystemMove()) return;
      const Point screen = ClientToScreen(event.pos);
      const Rect frame = native_->FrameRect();
      dragging_ = true;
      dragOffset_ = Point{screen.x - frame.left, screen.y - frame.top};
      return;
    }
    case PointerAction::Move:
      if (dragging_) {
        const Point screen = ClientToScreen(event.pos);
        native_->MoveTo(Point{screen.x - dragOffset_.x, screen.y - dragOffset_.y});
      }
      return;
    case PointerAction::Release:
      dragging_ = false;
      return;
    case PointerAction::DoubleClick:
      if (InCaption(event.pos) && window_)
        window_->Dispatch(kWmSysCommand, kScMaximizeByCaption, 0);
      return;
    default:
      return;
  }
}

}  // namespace kit::detail
