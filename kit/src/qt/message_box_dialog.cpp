#include "message_box_dialog.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include "qt_convert.h"
#include "ui_inbox.h"

namespace kit::detail {
namespace {

// The resource the program's icon is embedded under (see skin/CMakeLists.txt).
constexpr auto kProgramIconResource = ":/ICON/107";

QIcon ProgramIcon(const QWidget* owner) {
  if (owner && !owner->windowIcon().isNull()) return owner->windowIcon();
  if (!QGuiApplication::windowIcon().isNull()) return QGuiApplication::windowIcon();
  if (QFile::exists(QString::fromLatin1(kProgramIconResource)))
    return QIcon(QString::fromLatin1(kProgramIconResource));
  return {};
}

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

MessageBoxDialog::MessageBoxDialog(const MessageBoxRequest& request, QWidget* owner)
    : QMessageBox(owner), buttons_(request.buttons) {
  setWindowTitle(ToQt(request.caption));
  setText(ToQt(request.text));
  setIcon(ToQtIcon(request.icon));
  setWindowIcon(ProgramIcon(owner));
  if (buttons_ == MessageButtons::YesNo) {
    setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    setDefaultButton(QMessageBox::Yes);
    setEscapeButton(QMessageBox::No);
  } else {
    setStandardButtons(QMessageBox::Ok);
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
  }
  // Some styles put theme icons on the standard buttons; the program's boxes show text only.
  for (QAbstractButton* button : buttons()) button->setIcon(QIcon());
}

MessageResult MessageBoxDialog::Run() {
  UiInbox::BeforeNestedRun();
  const int answer = exec();
  if (buttons_ == MessageButtons::YesNo)
    return answer == QMessageBox::Yes ? MessageResult::Yes : MessageResult::No;
  return MessageResult::Ok;
}

void MessageBoxDialog::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);  // settles the box's size
  QRect area;
  if (const QWidget* owner = parentWidget()) {
    area = owner->window()->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  QRect frame = frameGeometry();
  frame.moveCenter(area.center());
  move(frame.topLeft());
}

}  // namespace kit::detail
