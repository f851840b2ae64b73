#pragma once
// The Qt widget behind every control: paints through the control and hands it mouse input.
#include <QPointer>
#include <QWidget>

namespace kit {
class Control;
}

namespace kit::detail {

class ControlWidget : public QWidget {
 public:
  ControlWidget(Control* control, QWidget* parent);
  // The control is going away: the widget stops painting and is deleted later.
  void Detach();
  Control* GetControl() const { return control_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Control* control_;
};

struct ControlPeer {
  QPointer<ControlWidget> widget;
};

}  // namespace kit::detail
