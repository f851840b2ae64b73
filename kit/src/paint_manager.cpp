#include "kit/paint_manager.h"

#include <algorithm>

#include <functional>

#include "backend.h"
#include "font_table.h"
#include "image_cache.h"
#include "input_router.h"
#include "kit/containers.h"
#include "kit/control.h"
#include "kit/ui_thread.h"
#include "kit/window.h"
#include "layout_defaults.h"
#include "painter.h"
#include "values.h"
#include "window_host.h"

namespace kit {

PaintManager::PaintManager(WindowImplBase* window)
    : window_(window),
      fonts_(std::make_unique<detail::FontTable>()),
      images_(std::make_unique<detail::ImageCache>()),
      defaults_(std::make_unique<detail::LayoutDefaults>()),
      input_(std::make_unique<detail::InputRouter>(*this)) {}

PaintManager::~PaintManager() {
  // The tree goes first: its controls still reach this manager while they are destroyed.
  root_.reset();
}

namespace {

Control* FindIn(Control* control, std::u16string_view name) {
  if (!control) return nullptr;
  if (detail::EqualsNoCase(control->GetName(), name)) return control;
  if (auto* container = dynamic_cast<Container*>(control)) {
    for (int i = 0; i < container->Container::GetCount(); ++i) {
      if (Control* found = FindIn(container->Container::GetItemAt(i), name)) return found;
    }
  }
  return nullptr;
}

}  // namespace

Control* PaintManager::FindControl(std::u16string_view name) const {
  ExpectUiThread("PaintManager::FindControl");
  if (name.empty()) return nullptr;
  return FindIn(root_.get(), name);
}

Control* PaintManager::FindSubControlByName(Control* parent, std::u16string_view name) const {
  ExpectUiThread("PaintManager::FindSubControlByName");
  if (name.empty()) return nullptr;
  return FindIn(parent, name);
}

bool PaintManager::AddImageFromBytes(const std::u16string& name, std::string_view bytes,
                                     std::uint32_t transparentBackgroundArgb) {
  detail::Backend* backend = detail::Backend::Get();
  if (name.empty() || bytes.empty() || !backend) return false;
  // Transparent pixels take the given background, as the window's bitmaps have no alpha.
  const bool added = images_->Add(name, backend->DecodeImage(bytes, transparentBackgroundArgb));
  if (added && root_) {
    // Controls that show this name repaint with the new picture.
    std::function<void(Control*)> repaint = [&](Control* c) {
      c->Invalidate();
      if (auto* container = dynamic_cast<Container*>(c))
        for (int i = 0; i < container->Container::GetCount(); ++i)
          repaint(container->Container::GetItemAt(i));
    };
    repaint(root_.get());
  }
  return added;
}

bool PaintManager::RemoveImage(std::u16string_view name) {
  return images_->Remove(std::u16string(name));
}

bool PaintManager::HasImage(std::u16string_view name) const {
  return images_->Has(std::u16string(name));
}

void PaintManager::SendNotify(Control* sender, std::u16string_view type, WParam wParam,
                              LParam lParam) {
  if (!window_) return;
  TNotifyUI msg{std::u16string(type), sender, wParam, lParam};
  window_->Notify(msg);
}

void PaintManager::AddFont(int id, FontInfo font, bool isDefault) {
  fonts_->Add(id, std::move(font), isDefault);
}

std::optional<FontInfo> PaintManager::GetFont(int id) const { return fonts_->Get(id); }

FontLookup PaintManager::Fonts() const { return fonts_->Lookup(); }

void PaintManager::AttachRoot(std::unique_ptr<Control> root) {
  root_.reset();
  if (!root) return;
  root->Attach(this, nullptr);
  root_ = std::move(root);
  Relayout();
}

std::unique_ptr<Control> PaintManager::DetachRoot() { return std::move(root_); }

void PaintManager::SetClientRect(Rect rect) {
  clientRect_ = rect;
  Relayout();
}

void PaintManager::Relayout() {
  ExpectUiThread("PaintManager::Relayout");
  if (!root_ || clientRect_.IsEmpty()) return;
  if (inLayout_) {
    // A change made while laying out (a tab page shown) asks for one more pass.
    layoutAgain_ = true;
    return;
  }
  inLayout_ = true;
  for (int pass = 0; pass < 4; ++pass) {
    layoutAgain_ = false;
    root_->SetPos(clientRect_);
    if (!layoutAgain_) break;
  }
  inLayout_ = false;
}

void PaintManager::ForgetControl(const Control* control) {
  input_->Forget(control, false);
  AccessChanged(*control, AccessChange::Gone);
}

void PaintManager::AccessChanged(const Control& control, AccessChange change) {
  if (host_) host_->Native().AccessChanged(control, change);
  if (accessObserver_) accessObserver_(control, change);
}

void PaintManager::ControlHidden(const Control* control) { input_->Forget(control, true); }

void PaintManager::SetHost(detail::WindowHost* host) {
  host_ = host;
  input_->SetSink(host);
}

detail::ControlServices* PaintManager::Services() const {
  if (services_) return services_;
  if (host_) return &host_->Services();
  return detail::Backend::Get();
}

void PaintManager::Invalidate(const Rect& rect) {
  ExpectUiThread("PaintManager::Invalidate");
  if (host_ && !rect.IsEmpty()) host_->Invalidate(rect);
}

namespace {

// Whether `dirty` overlaps one of the corner squares of `bounds` that rounding of `radius` cuts.
bool ReachesARoundCorner(const Rect& bounds, Size radius, const Rect& dirty) {
  if (radius.cx <= 0 && radius.cy <= 0) return false;
  const int rx = std::max(radius.cx, 0);
  const int ry = std::max(radius.cy, 0);
  const Rect corners[] = {
      {bounds.left, bounds.top, bounds.left + rx, bounds.top + ry},
      {bounds.right - rx, bounds.top, bounds.right, bounds.top + ry},
      {bounds.left, bounds.bottom - ry, bounds.left + rx, bounds.bottom},
      {bounds.right - rx, bounds.bottom - ry, bounds.right, bounds.bottom},
  };
  for (const Rect& corner : corners) {
    if (!detail::Intersect(corner, dirty).IsEmpty()) return true;
  }
  return false;
}

// The ring around the control with the keyboard focus: dark blue with a white line inside, so it
// shows on the skin's white, green and blue alike; drawn inside the control, whose rectangle is
// all it may paint.
void PaintFocusRing(detail::Canvas& canvas, const Rect& pos) {
  if (pos.Width() < 6 || pos.Height() < 6) {
    canvas.StrokeRect(pos, 0xFF0B3D91u, 1);
    return;
  }
  canvas.StrokeRect(pos, 0xFF0B3D91u, 2);
  canvas.StrokeRect(detail::Inflate(pos, -2, -2, -2, -2), 0xFFFFFFFFu, 1);
}

void PaintControl(Control& control, detail::Canvas& canvas, const Rect& clip,
                  const Control* ringed) {
  if (!control.IsVisible()) return;
  const Rect pos = control.GetPos();
  const Rect visible = detail::Intersect(pos, clip);
  if (visible.IsEmpty()) return;
  canvas.Save();
  canvas.ClipRect(visible);
  detail::Painter painter(canvas, control.GetManager(), pos);
  // A control's own clip (rounded borders) does not reach the controls inside it.
  canvas.Save();
  control.Paint(painter);
  canvas.Restore();
  if (auto* container = dynamic_cast<Container*>(&control)) {
    for (int i = 0; i < container->Container::GetCount(); ++i) {
      Control* child = container->Container::GetItemAt(i);
      PaintControl(*child, canvas, detail::Intersect(visible, container->ChildClip(*child)),
                   ringed);
    }
  }
  control.PaintOverChildren(painter);
  if (&control == ringed) PaintFocusRing(canvas, pos);
  canvas.Restore();
}

}  // namespace

void PaintManager::Paint(detail::Canvas& canvas, const Rect& dirty, Size roundCorner) {
  if (!root_) return;
  canvas.Save();
  // The content's own backgrounds are cut to the rounded corners of the window. Away from the
  // corners that clip is the rectangle itself, and a rounded clip makes every control's own clip
  // an intersection with a path: a row's repaint ten times a second would pay for corners it
  // does not touch.
  if (ReachesARoundCorner(root_->GetPos(), roundCorner, dirty))
    canvas.ClipRoundRect(root_->GetPos(), roundCorner);
  PaintControl(*root_, canvas, dirty, input_->Ringed());
  canvas.Restore();
}

}  // namespace kit
