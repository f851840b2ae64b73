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

#include "kit/dialog_builder.h"
#include "kit/types.h"
#include "ui_inbox.h"

class QTimer;

namespace kit {
class WindowImplBase;
}

namespace kit::detail {

class WindowHost : public QWidget {
 public:
  WindowHost(WindowImplBase* window, const DialogBuilder::WindowAttributes& attributes);
  ~WindowHost() override;

  void Forget();  // the window object is gone or destroyed: stop delivering
  const DialogBuilder::WindowAttributes& Attributes() const { return attributes_; }
  // The window's posted messages, shared with other threads; closed by Forget, before the widget
  // is released, so a late PostMessage fails instead of touching a dead object.
  std::shared_ptr<UiInbox> Messages() const { return messages_; }
  bool SetTimer(std::uint32_t id, std::uint32_t periodMs);
  bool KillTimer(std::uint32_t id);
  void KillAllTimers();
  bool InCaption(QPoint pos) const;
  Rect ClientRect() const;
  bool DrawsShadow() const { return drawShadow_; }

 protected:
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
  std::shared_ptr<UiInbox> messages_;
  std::map<std::uint32_t, QTimer*> timers_;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace kit::detail
