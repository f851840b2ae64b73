#include "qt_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "qt_convert.h"
#include "qt_window.h"

namespace kit::detail {

namespace {

QAccessible::Role QtRole(AccessRole role) {
  switch (role) {
    case AccessRole::Window:
      return QAccessible::Window;
    case AccessRole::Dialog:
      return QAccessible::Dialog;
    case AccessRole::Button:
      return QAccessible::Button;
    case AccessRole::Label:
      return QAccessible::StaticText;
    case AccessRole::ComboBox:
      return QAccessible::ComboBox;
    case AccessRole::List:
      return QAccessible::List;
    case AccessRole::ListItem:
      return QAccessible::ListItem;
    case AccessRole::ProgressBar:
      return QAccessible::ProgressBar;
    case AccessRole::TextField:
      return QAccessible::EditableText;
    case AccessRole::Picture:
      return QAccessible::Graphic;
    case AccessRole::Menu:
      return QAccessible::PopupMenu;
    case AccessRole::MenuItem:
      return QAccessible::MenuItem;
    case AccessRole::ColumnHeader:
      return QAccessible::ColumnHeader;
    case AccessRole::BusyIndicator:
      return QAccessible::Animation;
    case AccessRole::None:
      break;
  }
  return QAccessible::NoRole;
}

bool HasAction(AccessRole role) {
  return role == AccessRole::Button || role == AccessRole::ComboBox ||
         role == AccessRole::ListItem || role == AccessRole::MenuItem;
}

// Controls whose words a listener reads through the text interface (and hears change as text).
bool HasText(AccessRole role) {
  return role == AccessRole::Label || role == AccessRole::TextField ||
         role == AccessRole::ComboBox || role == AccessRole::ColumnHeader;
}

// A control's interface. It holds the control (a handle of the window's tree) until the control
// goes (AccessChange::Gone) or the window does; after that it is invalid and answers nothing.
class ControlAccessible : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public QAccessibleValueInterface,
                          public QAccessibleTextInterface {
 public:
  ControlAccessible(QtAccessTree& tree, Control& control) : tree_(&tree), control_(&control) {}
  void Detach() {
    tree_ = nullptr;
    control_ = nullptr;
  }

  bool isValid() const override { return control_ != nullptr && tree_->Seam() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return tree_ ? tree_->Widget().windowHandle() : nullptr; }

  QAccessibleInterface* childAt(int x, int y) const override {
    if (!isValid()) return nullptr;
    // The deepest control there, if it lies inside this one.
    const QPoint local = tree_->Widget().mapFromGlobal(QPoint(x, y));
    for (Control* c = tree_->Seam()->HitTest(Point{local.x(), local.y()}); c;
         c = tree_->Seam()->Parent(*c)) {
      if (tree_->Seam()->Parent(*c) == control_) return tree_->Interface(c);
    }
    return nullptr;
  }
  QAccessibleInterface* parent() const override {
    if (!isValid()) return nullptr;
    Control* above = tree_->Seam()->Parent(*control_);
    return above ? tree_->Interface(above) : tree_->WindowInterface();
  }
  QAccessibleInterface* child(int index) const override {
    if (!isValid() || index < 0) return nullptr;
    const std::vector<Control*> children = tree_->Seam()->Children(control_);
    return index < static_cast<int>(children.size())
               ? tree_->Interface(children[static_cast<std::size_t>(index)])
               : nullptr;
  }
  int childCount() const override {
    return isValid() ? static_cast<int>(tree_->Seam()->Children(control_).size()) : 0;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return isValid() ? tree_->IndexOf(control_, child) : -1;
  }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    const AccessInfo info = Info();
    switch (t) {
      case QAccessible::Name:
        return ToQt(info.name);
      case QAccessible::Value:
        return ToQt(info.value);
      case QAccessible::Description:
        return ToQt(info.description);
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const Rect r = Info().bounds;
    if (r.IsEmpty()) return {};
    const QPoint topLeft = tree_->Widget().mapToGlobal(QPoint(r.left, r.top));
    return QRect(topLeft, QSize(r.Width(), r.Height()));
  }
  QAccessible::Role role() const override {
    return isValid() ? QtRole(Info().role) : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const AccessInfo info = Info();
    const AccessStates& s = info.states;
    state.focusable = s.focusable;
    state.focused = s.focused;
    state.disabled = s.disabled;
    state.invisible = s.invisible || info.bounds.IsEmpty();
    state.offscreen = state.invisible;
    state.selected = s.selected;
    state.selectable = info.role == AccessRole::ListItem;
    state.expandable = s.expandable;
    state.expanded = s.expanded;
    state.collapsed = s.expandable && !s.expanded;
    state.readOnly =
        s.readOnly || info.role == AccessRole::Label || info.role == AccessRole::ColumnHeader;
    state.busy = s.busy;
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (!isValid()) return nullptr;
    const AccessInfo info = Info();
    if (type == QAccessible::ActionInterface && HasAction(info.role))
      return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::ValueInterface && info.range)
      return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::TextInterface && HasText(info.role))
      return static_cast<QAccessibleTextInterface*>(this);
    return nullptr;
  }

  // ---- the action: what a click does ----
  QStringList actionNames() const override {
    return isValid() ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    if (!isValid() || name != pressAction()) return;
    // Carried out from the event loop, after the listener has its answer: the click's handler
    // may change pages, open a box or close the window, as after a click.
    QtAccessTree* tree = tree_;
    Control* control = control_;
    QPointer<QWidget> widget(&tree->Widget());
    QTimer::singleShot(0, &tree->Widget(), [widget, tree, control] {
      if (widget && tree->Knows(control) && tree->Seam()) tree->Seam()->DoDefaultAction(*control);
    });
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // ---- the value: a bar's progress ----
  QVariant currentValue() const override { return Range(&AccessRange::value); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return Range(&AccessRange::max); }
  QVariant minimumValue() const override { return Range(&AccessRange::min); }
  QVariant minimumStepSize() const override { return QVariant(1); }

  // ---- the text: what a label shows, a field or a combo holds (read only) ----
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    const QString all = Shown();
    const int size = static_cast<int>(all.size());
    start = std::clamp(start, 0, size);
    end = end < 0 ? size : std::clamp(end, start, size);
    return all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Shown().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  AccessInfo Info() const { return tree_->Seam()->Info(*control_); }
  QVariant Range(int AccessRange::*part) const {
    if (!isValid()) return {};
    const std::optional<AccessRange> range = Info().range;
    return range ? QVariant((*range).*part) : QVariant();
  }
  // The text a listener reads: the value where the control has one, else its name.
  QString Shown() const {
    if (!isValid()) return {};
    const AccessInfo info = Info();
    return ToQt(info.value.empty() ? info.name : info.value);
  }

  QtAccessTree* tree_;
  Control* control_;
};

// The window widget's interface: a window (or dialog) whose children are the kit's controls.
class WindowAccessible : public QAccessibleWidget {
 public:
  // The tree is shared: Qt may release this interface after the widget's own parts are gone.
  WindowAccessible(QtWindowWidget* widget, std::shared_ptr<QtAccessTree> tree)
      : QAccessibleWidget(widget, QtRole(tree->WindowRole())), tree_(std::move(tree)) {}

  int childCount() const override {
    AccessibleTree* seam = tree_->Seam();
    return seam ? static_cast<int>(seam->Children(nullptr).size()) : 0;
  }
  QAccessibleInterface* child(int index) const override {
    AccessibleTree* seam = tree_->Seam();
    if (!seam || index < 0) return nullptr;
    const std::vector<Control*> top = seam->Children(nullptr);
    if (index >= static_cast<int>(top.size())) return nullptr;
    return tree_->Interface(top[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return tree_->IndexOf(nullptr, child);
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    AccessibleTree* seam = tree_->Seam();
    if (!seam) return nullptr;
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    // The top level control that holds the deepest one there.
    Control* top = seam->HitTest(Point{local.x(), local.y()});
    while (top && seam->Parent(*top)) top = seam->Parent(*top);
    return top ? tree_->Interface(top) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    AccessibleTree* seam = tree_->Seam();
    Control* focus = seam ? seam->Focus() : nullptr;
    return focus ? tree_->Interface(focus) : nullptr;
  }
  // Called as it shows itself to the user (its caption), not by its native title.
  QString text(QAccessible::Text t) const override {
    AccessibleTree* seam = tree_->Seam();
    if (t == QAccessible::Name) return seam ? ToQt(seam->WindowName()) : widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }

 private:
  std::shared_ptr<QtAccessTree> tree_;
};

// Where the events go: Qt's bridge, or a test's catcher. UI thread only, as every call here.
AccessEventCatcher& Catcher() {
  static AccessEventCatcher catcher;
  return catcher;
}

void Deliver(QAccessibleEvent* event) {
  if (Catcher())
    Catcher()(event);
  else
    QAccessible::updateAccessibility(event);
}

QAccessibleInterface* KitWindowFactory(const QString&, QObject* object) {
  auto* widget = dynamic_cast<QtWindowWidget*>(object);
  if (!widget) return nullptr;
  return new WindowAccessible(widget, widget->AccessTree());
}

}  // namespace

QtAccessTree::QtAccessTree(QWidget& widget, NativeWindowEvents* events, AccessRole windowRole)
    : widget_(widget), events_(events), windowRole_(windowRole) {}

QtAccessTree::~QtAccessTree() { Forget(); }

void QtAccessTree::Forget() {
  events_ = nullptr;
  while (!ids_.empty()) Release(ids_.begin()->first);
}

AccessibleTree* QtAccessTree::Seam() const { return events_ ? events_->Accessibility() : nullptr; }

int QtAccessTree::IndexOf(const Control* parent, const QAccessibleInterface* child) {
  AccessibleTree* seam = Seam();
  if (!seam || !child) return -1;
  const std::vector<Control*> children = seam->Children(parent);
  for (std::size_t i = 0; i < children.size(); ++i)
    if (Knows(children[i]) && Interface(children[i]) == child) return static_cast<int>(i);
  return -1;
}

QAccessibleInterface* QtAccessTree::WindowInterface() const {
  return QAccessible::queryAccessibleInterface(&widget_);
}

QAccessibleInterface* QtAccessTree::Interface(Control* control) {
  if (!control || !Seam()) return nullptr;
  auto it = ids_.find(control);
  if (it != ids_.end()) return QAccessible::accessibleInterface(it->second);
  auto* made = new ControlAccessible(*this, *control);
  ids_[control] = QAccessible::registerAccessibleInterface(made);
  const AccessInfo info = Seam()->Info(*control);
  texts_[control] = info.value.empty() ? info.name : info.value;
  return made;
}

void QtAccessTree::Release(const Control* control) {
  texts_.erase(control);
  auto it = ids_.find(control);
  if (it == ids_.end()) return;
  const QAccessible::Id id = it->second;
  ids_.erase(it);
  if (auto* made = static_cast<ControlAccessible*>(QAccessible::accessibleInterface(id)))
    made->Detach();
  QAccessible::deleteAccessibleInterface(id);
}

void QtAccessTree::Changed(const Control& control, AccessChange change) {
  if (change == AccessChange::Gone) {
    Release(&control);
    return;
  }
  AccessibleTree* seam = Seam();
  if (!seam || !(QAccessible::isActive() || Catcher())) return;
  if (change == AccessChange::Shown) {
    // What a shown control (a page, a row) brings into the tree is announced as created, each
    // under its parent, so a listener adds it. (Qt's reorder event would send the children as
    // plain strings, a signal AT-SPI drops.)
    AnnounceCreated(control);
  }
  // A listener hears of the controls it has looked at, and of the focus wherever it goes.
  if (change != AccessChange::Focus && !Knows(&control)) return;
  const AccessInfo info = seam->Info(control);
  if (info.role == AccessRole::None) return;
  QAccessibleInterface* iface = Interface(const_cast<Control*>(&control));
  if (!iface) return;
  auto stateChange = [&](auto setFlag) {
    QAccessible::State changed;
    setFlag(changed);
    QAccessibleStateChangeEvent event(iface, changed);
    Deliver(&event);
  };
  switch (change) {
    case AccessChange::Focus: {
      QAccessibleEvent event(iface, QAccessible::Focus);
      Deliver(&event);
      break;
    }
    case AccessChange::FocusLost:
      stateChange([](QAccessible::State& s) { s.focused = true; });
      break;
    case AccessChange::Value:
      if (info.range) {
        QAccessibleValueChangeEvent event(iface, QVariant(info.range->value));
        Deliver(&event);
      } else if (HasText(info.role)) {
        TextChanged(control, *iface, info.value);
      } else {
        QAccessibleValueChangeEvent event(iface, QVariant(ToQt(info.value)));
        Deliver(&event);
      }
      break;
    case AccessChange::Name: {
      QAccessibleEvent event(iface, QAccessible::NameChanged);
      Deliver(&event);
      if (HasText(info.role) && info.value.empty()) TextChanged(control, *iface, info.name);
      break;
    }
    case AccessChange::LiveText:
      // This Qt has no announcement event: the change was told as the label's name and text
      // changing (just before), which a reader speaks for the label the page put the focus on.
      break;
    case AccessChange::Shown:
    case AccessChange::Hidden: {
      QAccessibleEvent event(
          iface, change == AccessChange::Shown ? QAccessible::ObjectShow : QAccessible::ObjectHide);
      Deliver(&event);
      break;
    }
    case AccessChange::Enabled:
      stateChange([](QAccessible::State& s) { s.disabled = true; });
      break;
    case AccessChange::Selected: {
      // Qt's AT-SPI bridge tells a selection by these events (the item's selected state and its
      // list's selection-changed); a state change event of `selected` it drops.
      QAccessibleEvent event(
          iface, info.states.selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
      Deliver(&event);
      break;
    }
    case AccessChange::Expanded:
      // Expanded and collapsed are one change to a listener: the combo opened or closed. (Qt's
      // AT-SPI bridge forwards state changes of checked, active, enabled and focused only; the
      // state is read right from the combo, and the focus moving into the list tells the
      // opening.)
      stateChange([](QAccessible::State& s) {
        s.expanded = true;
        s.collapsed = true;
      });
      break;
    case AccessChange::Busy:
      stateChange([](QAccessible::State& s) { s.busy = true; });
      break;
    case AccessChange::Gone:
      break;
  }
}

void QtAccessTree::AnnounceCreated(const Control& control) {
  AccessibleTree* seam = Seam();
  if (!seam) return;
  const AccessInfo info = seam->Info(control);
  if (info.role != AccessRole::None) {
    if (info.bounds.IsEmpty() && info.states.invisible) return;
    Control* above = seam->Parent(control);
    // A listener that never looked under the parent reads its children when it does.
    if (above && !Knows(above)) return;
    if (QAccessibleInterface* iface = Interface(const_cast<Control*>(&control))) {
      QAccessibleEvent event(iface, QAccessible::ObjectCreated);
      Deliver(&event);
    }
    return;
  }
  // A layout: the controls of the tree it holds stand in its place.
  for (Control* child : seam->Children(&control)) AnnounceCreated(*child);
}

void QtAccessTree::TextChanged(const Control& control, QAccessibleInterface& iface,
                               const std::u16string& now) {
  std::u16string& known = texts_[&control];
  if (known == now) return;
  QAccessibleTextUpdateEvent event(&iface, 0, ToQt(known), ToQt(now));
  known = now;
  Deliver(&event);
}

void InstallAccessibleFactory() { QAccessible::installFactory(KitWindowFactory); }

void CatchAccessEvents(AccessEventCatcher catcher) { Catcher() = std::move(catcher); }

}  // namespace kit::detail
