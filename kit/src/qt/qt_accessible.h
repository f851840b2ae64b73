#pragma once
// The Qt backend's side of the accessibility tree: Qt's accessibility interfaces over the tree the
// kit publishes for a window (AccessibleTree, backend.h), so that Qt's bridge publishes it (AT-SPI
// on Linux) like the children of any widget. A window's widget gets an interface whose children
// are its kit controls; each control gets one interface, made when a listener first asks for it
// and released when the control goes. Pressing through the action interface does what a click
// does. UI thread only.
#include <QAccessible>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "backend.h"

class QWidget;

namespace kit::detail {

class QtAccessTree {
 public:
  // `events` reports the window's controls until Forget.
  QtAccessTree(QWidget& widget, NativeWindowEvents* events, AccessRole windowRole);
  ~QtAccessTree();
  QtAccessTree(const QtAccessTree&) = delete;
  QtAccessTree& operator=(const QtAccessTree&) = delete;

  // The kit's window is going: every control's interface is released and none is made again.
  void Forget();
  QWidget& Widget() const { return widget_; }
  AccessRole WindowRole() const { return windowRole_; }
  // The kit's tree of the window; null once the kit's window is gone.
  AccessibleTree* Seam() const;
  // The interface of `control` (made and registered with Qt once); null without a control.
  QAccessibleInterface* Interface(Control* control);
  // The window widget's interface (the parent of the top level controls).
  QAccessibleInterface* WindowInterface() const;
  // Tells Qt's bridge what changed; it asks for what it wants to know itself.
  void Changed(const Control& control, AccessChange change);
  // Whether `control` is still a control of this window that a listener knows.
  bool Knows(const Control* control) const { return ids_.count(control) != 0; }
  // Where `child` stands among the controls beneath `parent` (null: the window); -1 if not.
  int IndexOf(const Control* parent, const QAccessibleInterface* child);

 private:
  void Release(const Control* control);
  // A control shown, or the controls of the tree a shown layout holds: announced as created.
  void AnnounceCreated(const Control& control);
  // The words of a label or field changed to `now`: told as text removed and inserted.
  void TextChanged(const Control& control, QAccessibleInterface& iface, const std::u16string& now);

  QWidget& widget_;
  NativeWindowEvents* events_;
  AccessRole windowRole_;
  std::unordered_map<const Control*, QAccessible::Id> ids_;
  // The text each control's listener was last told, for the removed part of a text change.
  std::unordered_map<const Control*, std::u16string> texts_;
};

// Lets Qt ask the kit's windows for their interfaces; once, after the application is made.
void InstallAccessibleFactory();

// Changes are told to Qt only while assistive technology listens (QAccessible::isActive), so a
// window without one builds no event. A test on a platform without Qt's bridge catches the
// events where the bridge would take them, all of them (null: Qt's bridge again).
using AccessEventCatcher = std::function<void(QAccessibleEvent*)>;
void CatchAccessEvents(AccessEventCatcher catcher);

}  // namespace kit::detail
