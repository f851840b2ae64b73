#include "message_box_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSpacerItem>

#include "open_boxes.h"
#include "qt_convert.h"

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
  if (!request.detail.empty()) setInformativeText(ToQt(request.detail));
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
  // The program speaks Chinese whatever the desktop's language; some styles put theme icons on
  // the standard buttons, the program's boxes show text only.
  const std::pair<QMessageBox::StandardButton, const char16_t*> texts[] = {
      {QMessageBox::Ok, u"确定"}, {QMessageBox::Yes, u"是"}, {QMessageBox::No, u"否"}};
  for (const auto& [which, text] : texts) {
    if (QAbstractButton* shown = button(which)) shown->setText(QString::fromUtf16(text));
  }
  for (QAbstractButton* shown : buttons()) shown->setIcon(QIcon());
  KeepCaptionReadable(request.caption);
}

void MessageBoxDialog::KeepCaptionReadable(const std::u16string& caption) {
  // The box is as wide as its text needs; a short text under a longer caption would leave the
  // window manager a title bar too narrow for it ("错…"). A row as wide as the caption plus what
  // title bars put beside it (the icon, the close button, margins) keeps it whole.
  constexpr int kTitleBarExtras = 140;
  const QFont titleFont = QApplication::font("QWorkspaceTitleBar");
  const int width = QFontMetrics(titleFont).horizontalAdvance(ToQt(caption)) + kTitleBarExtras;
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
}

MessageResult MessageBoxDialog::Run() {
  const int cancel = buttons_ == MessageButtons::YesNo ? QMessageBox::No : QMessageBox::Ok;
  OpenBoxes::Scope open([this, cancel] { done(cancel); });
  int answer = cancel;
  if (parentWidget() == nullptr) {
    // Owned by no window, as the system's box without an owner: the program's windows stay
    // usable while it is up (a transfer's box must not stop pause, continue or close).
    setWindowModality(Qt::NonModal);
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    answer = result();
  } else {
    answer = exec();
  }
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
