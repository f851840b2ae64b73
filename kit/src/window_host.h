#pragma once
// The top-level Qt widget of a skinned window: frameless; where the window system composites it
// is translucent and draws the skin's shadow around the rounded content area, elsewhere it draws
// a one-pixel border around a content area of the same size instead (transparent pixels would
// show black there); drags the window by its caption area, turns the window manager's
// close into the system close command and receives the window's posted messages and timers.
#include <QEvent>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "kit/dialog_builder.h"
#include "kit/types.h"

class QTimer;

namespace kit {
class WindowImplBase;
}

namespace kit::detail {

// The posted-message target, shared with other threads. `receiver` is cleared (under the lock)
// before the widget is released, so a late PostMessage fails instead of touching a dead object.
struct MessageTarget {
  std::mutex mutex;
  QObject* receiver = nullptr;
};

class MessageEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  MessageEvent(std::uint32_t msg, WParam w, LParam l)
      : QEvent(EventType()), msg(msg), wParam(w), lParam(l) {}
  std::uint32_t msg;
  WParam wParam;
  LParam lParam;
};

class WindowHost : public QWidget {
 public:
  WindowHost(WindowImplBase* window, const DialogBuilder::WindowAttributes& attributes);
  ~WindowHost() override;

  void Forget();  // the window object is gone or destroyed: stop delivering
  const DialogBuilder::WindowAttributes& Attributes() const { return attributes_; }
  std::shared_ptr<MessageTarget> Target() const { return target_; }
  bool SetTimer(std::uint32_t id, std::uint32_t periodMs);
  bool KillTimer(std::uint32_t id);
  void KillAllTimers();
  bool InCaption(QPoint pos) const;
  Rect ClientRect() const;
  bool DrawsShadow() const { return drawShadow_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int FrameMargin() const;

  WindowImplBase* window_;
  DialogBuilder::WindowAttributes attributes_;
  bool drawShadow_ = false;
  std::shared_ptr<MessageTarget> target_;
  std::map<std::uint32_t, QTimer*> timers_;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace kit::detail
