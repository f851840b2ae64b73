/*
 * Connects a Qt widget to a control it does not own. Paint events become a Painter call on the
 * control, and mouse events become MouseInput values passed to OnMouse. The handlers test control_
 * first, because Detach clears it while the widget itself lives on until Qt deletes it. Presses,
 * releases and wheel turns for a control that is not interactive are ignored, so Qt offers them to
 * the parent widget.
 */
#include "control_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "kit/control.h"
#include "painter.h"

namespace kit::detail {

ControlWidget::ControlWidget(Control* control, QWidget* parent)
    : QWidget(parent), control_(control) {
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(false);
}

void ControlWidget::Detach() {
  // Cleared before hiding, so an event that still arrives finds no control. deleteLater waits for
  // the event loop, which lets a handler of this widget that is still on the stack return first.
  control_ = nullptr;
  hide();
  deleteLater();
}

void ControlWidget::paintEvent(QPaintEvent*) {
  if (!control_) return;
  QPainter qp(this);
  qp.setRenderHint(QPainter::SmoothPixmapTransform);
  qp.setRenderHint(QPainter::TextAntialiasing);
  Painter painter(qp, control_->GetManager(), rect());
  control_->Paint(painter);
}

static Point PosOf(const QPointF& p) {
  return Point{static_cast<int>(p.x()), static_cast<int>(p.y())};
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
  if (!control_ || !control_->IsInteractive() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  control_->OnMouse(MouseInput{MouseAction::Press, PosOf(event->position()), true, 0});
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!control_ || !control_->IsInteractive() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  QPointer<ControlWidget> self(this);
  // Qt keeps sending the mouse to the pressed widget, so a release can lie outside it: x = 95 on a
  // widget 80 wide gives false.
  const bool inside = rect().contains(event->position().toPoint());
  // The handler may destroy the control (a click that closes the window); `self` tells.
  control_->OnMouse(MouseInput{MouseAction::Release, PosOf(event->position()), inside, 0});
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!control_ || !control_->IsInteractive()) {
    event->ignore();
    return;
  }
  // Qt sends this event in place of the second press, so it is passed on as a Press.
  control_->OnMouse(MouseInput{MouseAction::Press, PosOf(event->position()), true, 0});
}

void ControlWidget::wheelEvent(QWheelEvent* event) {
  if (!control_ || !control_->IsInteractive()) {
    event->ignore();
    return;
  }
  control_->OnMouse(
      MouseInput{MouseAction::Wheel, PosOf(event->position()), true, event->angleDelta().y()});
}

void ControlWidget::enterEvent(QEnterEvent*) {
  if (control_ && control_->IsInteractive())
    control_->OnMouse(MouseInput{MouseAction::Enter, {}, true, 0});
}

void ControlWidget::leaveEvent(QEvent*) {
  if (control_ && control_->IsInteractive())
    control_->OnMouse(MouseInput{MouseAction::Leave, {}, false, 0});
}

}  // namespace kit::detail
