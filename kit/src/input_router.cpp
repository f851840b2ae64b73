#include "input_router.h"

#include <algorithm>

#include "geometry.h"
#include "kit/containers.h"
#include "kit/control.h"
#include "kit/paint_manager.h"

namespace kit::detail {

bool IsWithin(const Control* inner, const Control* outer) {
  for (const Control* c = inner; c; c = c->GetParent())
    if (c == outer) return true;
  return false;
}

namespace {

// Enabled together with every parent: a disabled container disables what it holds.
bool EnabledOnScreen(const Control* control) {
  for (const Control* c = control; c; c = c->GetParent())
    if (!c->IsEnabled()) return false;
  return true;
}

Control* HitIn(Control* control, Point pos, Rect clip) {
  if (!control->IsVisible() || !control->IsMouseEnabled()) return nullptr;
  const Rect visible = Intersect(control->GetPos(), clip);
  if (!Contains(visible, pos)) return nullptr;
  if (auto* container = dynamic_cast<Container*>(control)) {
    // Later children lie on top.
    for (int i = container->Container::GetCount() - 1; i >= 0; --i) {
      Control* child = container->Container::GetItemAt(i);
      if (Control* hit = HitIn(child, pos, Intersect(visible, container->ChildClip(*child))))
        return hit;
    }
  }
  return control;
}

// As HitIn, but a control that takes no mouse input still counts when it has a tool tip of its
// own: a read-only field whose text does not fit tells its whole text so.
Control* ToolTipHit(Control* control, Point pos, Rect clip) {
  if (!control->IsVisible()) return nullptr;
  if (!control->IsMouseEnabled() && control->GetToolTip().empty()) return nullptr;
  const Rect visible = Intersect(control->GetPos(), clip);
  if (!Contains(visible, pos)) return nullptr;
  if (auto* container = dynamic_cast<Container*>(control)) {
    for (int i = container->Container::GetCount() - 1; i >= 0; --i) {
      Control* child = container->Container::GetItemAt(i);
      if (Control* hit = ToolTipHit(child, pos, Intersect(visible, container->ChildClip(*child))))
        return hit;
    }
  }
  return control;
}

// The control that takes pointer input at `hit`: the first interactive, enabled one outwards.
Control* InputTarget(Control* hit) {
  for (Control* c = hit; c; c = c->GetParent())
    if (c->IsInteractive() && EnabledOnScreen(c)) return c;
  return nullptr;
}

MouseInput InputFor(const Control& control, MouseAction action, Point pos, bool inside,
                    int wheel = 0) {
  const Rect p = control.GetPos();
  return MouseInput{action, Point{pos.x - p.left, pos.y - p.top}, inside, wheel};
}

// The Tab order; `current` is taken in at its place too when Tab passes it by (a text that took
// the focus on arrival), so that Tab goes on from where the user is.
void CollectFocusable(Control* control, std::vector<Control*>& out,
                      const Control* current = nullptr) {
  if (!control->IsVisible() || !control->IsEnabled()) return;
  if (control->IsFocusable() || control == current) out.push_back(control);
  if (auto* container = dynamic_cast<Container*>(control))
    for (int i = 0; i < container->Container::GetCount(); ++i)
      CollectFocusable(container->Container::GetItemAt(i), out, current);
}

Control* FirstAutoFocus(Control* control) {
  if (!control->IsVisible() || !control->IsEnabled()) return nullptr;
  if (control->IsAutoFocus()) return control;
  if (auto* container = dynamic_cast<Container*>(control))
    for (int i = 0; i < container->Container::GetCount(); ++i)
      if (Control* found = FirstAutoFocus(container->Container::GetItemAt(i))) return found;
  return nullptr;
}

// Whether the keyboard has been used in any window of the program: a window or page the user
// arrives at then shows its focus ring at once, as the one they came from did.
bool keyboardUsed = false;

}  // namespace

InputRouter::InputRouter(PaintManager& manager) : manager_(manager) {}

InputRouter::~InputRouter() { *alive_ = false; }

Control* InputRouter::HitTest(Point pos) const {
  Control* root = manager_.GetRoot();
  return root ? HitIn(root, pos, root->GetPos()) : nullptr;
}

void InputRouter::SetHoverChain(std::vector<Control*> chain) {
  std::vector<Control*> old;
  old.swap(hover_);
  hover_ = chain;
  for (Control* c : old)
    if (std::find(chain.begin(), chain.end(), c) == chain.end())
      c->OnMouse(MouseInput{MouseAction::Leave, {}, false, 0});
  // Outer controls are entered before the ones inside them.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (std::find(old.begin(), old.end(), *it) == old.end())
      (*it)->OnMouse(MouseInput{MouseAction::Enter, {}, true, 0});
}

void InputRouter::UpdateHover(Point pos) {
  std::vector<Control*> chain;
  for (Control* c = HitTest(pos); c; c = c->GetParent())
    if (c->IsInteractive() && EnabledOnScreen(c)) chain.push_back(c);
  SetHoverChain(std::move(chain));
}

void InputRouter::OnPointer(const PointerEvent& event) {
  const std::weak_ptr<bool> alive = alive_;
  auto gone = [&] { return alive.expired() || !*alive.lock(); };
  switch (event.action) {
    case PointerAction::Move:
      if (capture_) {
        Control* pressed = capture_;
        const bool inside = Contains(pressed->GetPos(), event.pos);
        const bool wasHovered = std::find(hover_.begin(), hover_.end(), pressed) != hover_.end();
        if (inside != wasHovered)
          SetHoverChain(inside ? std::vector<Control*>{pressed} : std::vector<Control*>{});
        if (gone() || capture_ != pressed) return;
        pressed->OnMouse(InputFor(*pressed, MouseAction::Move, event.pos, inside));
        if (gone()) return;
      } else if (windowPressed_) {
        if (sink_) sink_->WindowPointer(event);
        return;
      } else {
        UpdateHover(event.pos);
        if (!hover_.empty())
          hover_.front()->OnMouse(InputFor(*hover_.front(), MouseAction::Move, event.pos, true));
        if (gone()) return;
      }
      break;
    case PointerAction::Leave:
      if (!capture_ && !windowPressed_) SetHoverChain({});
      return;
    case PointerAction::Press:
    case PointerAction::DoubleClick: {
      if (event.button != MouseButton::Left) return;
      ShowRing(false);
      // A press without a move before it (a touch, a synthesised click) still enters first.
      if (!capture_ && !windowPressed_) UpdateHover(event.pos);
      if (gone()) return;
      Control* hit = HitTest(event.pos);
      for (Control* c = hit; c; c = c->GetParent()) {
        if (c->IsFocusable() && EnabledOnScreen(c)) {
          SetFocus(c);
          break;
        }
      }
      Control* target = InputTarget(hit);
      if (!target) {
        windowPressed_ = true;
        if (sink_) sink_->WindowPointer(event);
        if (gone()) return;
        break;
      }
      capture_ = target;
      const MouseAction action = event.action == PointerAction::DoubleClick
                                     ? MouseAction::DoubleClick
                                     : MouseAction::Press;
      target->OnMouse(InputFor(*target, action, event.pos, true));
      if (gone()) return;
      break;
    }
    case PointerAction::Release: {
      if (event.button != MouseButton::Left) return;
      if (windowPressed_) {
        windowPressed_ = false;
        if (sink_) sink_->WindowPointer(event);
        if (gone()) return;
        UpdateHover(event.pos);
        break;
      }
      Control* pressed = capture_;
      capture_ = nullptr;
      if (pressed) {
        const bool inside = Contains(pressed->GetPos(), event.pos);
        // The handler may close the window and even delete it: nothing of `this` after it
        // unless it is still alive.
        pressed->OnMouse(InputFor(*pressed, MouseAction::Release, event.pos, inside));
        if (gone()) return;
      }
      UpdateHover(event.pos);
      if (gone()) return;
      break;
    }
    case PointerAction::Wheel: {
      if (Control* target = InputTarget(HitTest(event.pos)))
        target->OnMouse(InputFor(*target, MouseAction::Wheel, event.pos, true, event.wheelDelta));
      if (gone()) return;
      break;
    }
  }
  if (!sink_) return;
  Cursor cursor = Cursor::Arrow;
  for (Control* c = capture_ ? capture_ : HitTest(event.pos); c; c = c->GetParent()) {
    if (c->GetCursor() != 0) {
      cursor = c->GetCursor() == 1 ? Cursor::Hand : Cursor::IBeam;
      break;
    }
  }
  sink_->SetCursor(cursor);
}

Control* FirstUsefulControl(Control* within) {
  if (!within || !within->IsVisibleOnScreen() || !EnabledOnScreen(within)) return nullptr;
  if (Control* chosen = FirstAutoFocus(within)) return chosen;
  std::vector<Control*> order;
  CollectFocusable(within, order);
  return order.empty() ? nullptr : order.front();
}

bool InputRouter::FocusOnArrival(Control* within) {
  Control* target = FirstUsefulControl(within);
  if (!target || !SetFocus(target)) return false;
  if (keyboardUsed) ShowRing(true);
  return true;
}

void InputRouter::AnnounceFocus() const {
  if (focus_ && focus_->IsVisibleOnScreen()) focus_->Announce(AccessChange::Focus);
}

bool InputRouter::OnKey(const KeyEvent& event) {
  keyboardUsed = true;
  if (event.key == Key::Tab && !event.ctrl && !event.alt) {
    ShowRing(true);
    MoveFocus(event.shift);
    return true;
  }
  if (!focus_ || !EnabledOnScreen(focus_) || !focus_->IsVisibleOnScreen()) return false;
  // The key may close the window and delete this router: nothing of `this` after it.
  const std::weak_ptr<bool> alive = alive_;
  Control* focus = focus_;
  const bool used = focus->OnKey(event);
  if (used && !alive.expired() && *alive.lock()) ShowRing(true);
  return used;
}

void InputRouter::ShowRing(bool show) {
  if (showsRing_ == show) return;
  showsRing_ = show;
  if (focus_) focus_->Invalidate();
}

std::u16string InputRouter::ToolTipAt(Point pos) const {
  Control* root = manager_.GetRoot();
  for (Control* c = root ? ToolTipHit(root, pos, root->GetPos()) : nullptr; c; c = c->GetParent())
    if (!c->GetToolTip().empty()) return c->GetToolTip();
  return {};
}

bool InputRouter::SetFocus(Control* control) {
  if (control && !control->IsFocusable() && !control->IsAutoFocus()) return false;
  if (control == focus_) return true;
  Control* old = focus_;
  focus_ = control;
  if (showsRing_) {
    if (old) old->Invalidate();
    if (control) control->Invalidate();
  }
  if (old) {
    old->OnFocusChanged(false);
    old->Announce(AccessChange::FocusLost);
  }
  if (control && focus_ == control) {
    control->OnFocusChanged(true);
    control->Announce(AccessChange::Focus);
  }
  return true;
}

void InputRouter::MoveFocus(bool backwards) {
  std::vector<Control*> order;
  if (Control* root = manager_.GetRoot()) CollectFocusable(root, order, focus_);
  // A control Tab passes by keeps its place in the order only while it has the focus.
  auto stop = [](Control* c) { return c->IsFocusable(); };
  auto it = std::find(order.begin(), order.end(), focus_);
  std::ptrdiff_t index = it == order.end() ? -1 : it - order.begin();
  const auto count = static_cast<std::ptrdiff_t>(order.size());
  for (std::ptrdiff_t step = 0; step < count; ++step) {
    if (backwards)
      index = index < 0 ? count - 1 : (index - 1 + count) % count;
    else
      index = (index + 1) % count;
    Control* next = order[static_cast<std::size_t>(index)];
    if (stop(next)) {
      SetFocus(next);
      return;
    }
  }
}

void InputRouter::Forget(const Control* control, bool leave) {
  Control* pressed = IsWithin(capture_, control) ? capture_ : nullptr;
  if (pressed) capture_ = nullptr;
  if (IsWithin(focus_, control)) focus_ = nullptr;
  std::vector<Control*> left;
  std::erase_if(hover_, [&](Control* c) {
    if (!IsWithin(c, control)) return false;
    left.push_back(c);
    return true;
  });
  if (!leave) return;
  for (Control* c : left) c->OnMouse(MouseInput{MouseAction::Leave, {}, false, 0});
  // The press it held ends as one released outside: no click, and no pushed look left behind.
  if (pressed) pressed->OnMouse(MouseInput{MouseAction::Release, {}, false, 0});
}

}  // namespace kit::detail
