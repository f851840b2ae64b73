#pragma once
// The dialog behind kit::MessageBox when no presenter is installed: Qt's message box with the
// program's window icon, buttons without theme icons, Enter on the default button and Escape on
// the cancelling one, centred on its owner (or on the screen when it has none).
#include <QMessageBox>

#include <memory>

#include "kit/message_box_request.h"

namespace kit::detail {

class MessageBoxDialog : public QMessageBox {
 public:
  // `owner` may be null. UI thread only.
  MessageBoxDialog(const MessageBoxRequest& request, QWidget* owner);

  // Runs the box modally and maps the button pressed (or Escape, or the window's close) to the
  // answer of the request's button set.
  MessageResult Run();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void KeepCaptionReadable(const std::u16string& caption);

  MessageButtons buttons_;
};

}  // namespace kit::detail
