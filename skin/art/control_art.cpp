// Pictures of the window frame and of the controls: shadows, state strips of the buttons, combo,
// edit box, progress bar, scroll bars, the folder button and the loading spinner.
#include "art.h"
#include "paint_kit.h"

#include <QPainterPath>

#include <cmath>

namespace skin::art {
namespace {

using namespace palette;

QColor Pick(State state, QColor normal, QColor hot, QColor pushed, QColor disabled) {
  switch (state) {
    case State::Hot:
      return hot;
    case State::Pushed:
      return pushed;
    case State::Disabled:
      return disabled;
    case State::Normal:
      break;
  }
  return normal;
}

// A filled rounded button face: 4 cells of 24 x 24, nine-patched by the layouts with corner 6.
QImage FilledButton(QColor normal, QColor hot, QColor pushed) {
  return HorizontalStrip(24, 24, 4, [&](QPainter& p, int cell) {
    const QColor fill = Pick(kAllStates[cell], normal, hot, pushed, kDisabled);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 5, 5);
    // A faint top light gives the face some depth without a visible gradient band.
    p.setBrush(QColor(255, 255, 255, kAllStates[cell] == State::Pushed ? 0 : 22));
    p.drawRoundedRect(QRectF(0.5, 0.5, 23, 11), 5, 5);
  });
}

// An outlined button (white face, grey border that turns blue when hot).
QImage OutlineButton() {
  return HorizontalStrip(24, 24, 4, [](QPainter& p, int cell) {
    const State state = kAllStates[cell];
    p.setPen(QPen(Pick(state, kBorder, kBlueHot, kBluePushed, kBorder), 1));
    p.setBrush(Pick(state, kWhite, QColor(0xf2, 0xf7, 0xff), QColor(0xe4, 0xee, 0xfc), kPanel));
    p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 5, 5);
  });
}

// Caption buttons drawn over the dark band at the top of the header picture: 4 cells of 30 x 30.
QImage CaptionButton(bool close) {
  return HorizontalStrip(30, 30, 4, [close](QPainter& p, int cell) {
    const State state = kAllStates[cell];
    if (state == State::Hot || state == State::Pushed) {
      QColor back = close ? QColor(0xe8, 0x48, 0x3f) : QColor(255, 255, 255, 60);
      if (state == State::Pushed) {
        back = close ? QColor(0xc4, 0x36, 0x2e) : QColor(255, 255, 255, 36);
      }
      p.setPen(Qt::NoPen);
      p.setBrush(back);
      p.drawRoundedRect(QRectF(2, 2, 26, 26), 4, 4);
    }
    const int alpha = state == State::Disabled ? 90 : 235;
    p.setPen(QPen(QColor(255, 255, 255, alpha), 1.6, Qt::SolidLine, Qt::RoundCap));
    if (close) {
      p.drawLine(QPointF(10.5, 10.5), QPointF(19.5, 19.5));
      p.drawLine(QPointF(19.5, 10.5), QPointF(10.5, 19.5));
    } else {
      p.drawLine(QPointF(10, 15.5), QPointF(20, 15.5));
    }
  });
}

// Combo face: 4 cells of 40 x 30 with the arrow inside the right 26 pixels (corner 4,4,26,4).
QImage ComboFace() {
  return HorizontalStrip(40, 30, 4, [](QPainter& p, int cell) {
    const State state = kAllStates[cell];
    p.setPen(QPen(Pick(state, kBorder, kBlueHot, kBlue, kBorder), 1));
    p.setBrush(state == State::Disabled ? kPanel : kWhite);
    p.drawRoundedRect(QRectF(0.5, 0.5, 39, 29), 4, 4);
    QPainterPath arrow;
    arrow.moveTo(23, 12.5);
    arrow.lineTo(31, 12.5);
    arrow.lineTo(27, 17.5);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(state == State::Disabled ? kDisabled
                                        : Pick(state, kTextSoft, kBlue, kBlue, kTextSoft));
    p.drawPath(arrow);
  });
}

QImage EditFace() {
  QImage image = Canvas(24, 24);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kBorder, 1));
  p.setBrush(kPanel);
  p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 4, 4);
  return image;
}

QImage ProgressTrack(bool fore) {
  QImage image = Canvas(20, 10);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (fore) {
    QLinearGradient g(0, 0, 0, 10);
    g.setColorAt(0, kBlueHot);
    g.setColorAt(1, kBlue);
    p.setBrush(g);
  } else {
    p.setBrush(QColor(0xe6, 0xe9, 0xee));
  }
  p.drawRoundedRect(QRectF(0, 0, 20, 10), 5, 5);
  return image;
}

// Scroll bar pieces, 4 cells: thumb normal, hot, pushed, then the rail. Vertical cells are
// 8 x 40; the horizontal picture is the same turned by a quarter (cells stacked).
QImage VerticalScrollBar() {
  return HorizontalStrip(8, 40, 4, [](QPainter& p, int cell) {
    static const QColor kThumb[3] = {QColor(0xc4, 0xc9, 0xd1), QColor(0xa9, 0xb0, 0xba),
                                     QColor(0x90, 0x98, 0xa4)};
    p.setPen(Qt::NoPen);
    if (cell == 3) {
      p.setBrush(QColor(0xf1, 0xf3, 0xf6));
      p.drawRoundedRect(QRectF(0, 0, 8, 40), 4, 4);
      return;
    }
    p.setBrush(kThumb[cell]);
    p.drawRoundedRect(QRectF(1, 0, 6, 40), 3, 3);
  });
}

QImage HorizontalScrollBar() {
  QImage turned = VerticalScrollBar().transformed(QTransform().rotate(90));
  turned.setDevicePixelRatio(Scale());
  return turned;
}

// The folder button, 4 states of 16 x 16 side by side.
QImage FolderButton() {
  return HorizontalStrip(16, 16, 4, [](QPainter& p, int cell) {
    const State state = kAllStates[cell];
    const QColor body = Pick(state, QColor(0xf2, 0xb1, 0x3a), QColor(0xf7, 0xc2, 0x55),
                             QColor(0xd9, 0x96, 0x22), kDisabled);
    const QColor tab = body.darker(115);
    p.setPen(Qt::NoPen);
    p.setBrush(tab);
    QPainterPath back;
    back.moveTo(1, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(15, 5);
    back.lineTo(15, 13.5);
    back.lineTo(1, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1, 6.5, 14, 7.5), 1.2, 1.2);
  });
}

// Spinner: 12 square frames of 64 px; each frame turns the ring of dots by one step.
QImage SpinnerFrames() {
  constexpr int kFrames = 12;
  constexpr int kSize = 64;
  return HorizontalStrip(kSize, kSize, kFrames, [](QPainter& p, int frame) {
    p.translate(kSize / 2.0, kSize / 2.0);
    p.setPen(Qt::NoPen);
    for (int dot = 0; dot < kFrames; ++dot) {
      // The leading dot is the darkest; the tail fades out behind it.
      const int age = (frame - dot + kFrames) % kFrames;
      QColor color = kBlue;
      color.setAlpha(255 - age * 19);
      const double angle = dot * 2 * M_PI / kFrames - M_PI / 2;
      const double radius = 3.6 - age * 0.14;
      p.setBrush(color);
      p.drawEllipse(QPointF(22 * std::cos(angle), 22 * std::sin(angle)), radius, radius);
    }
  });
}

}  // namespace

bool PaintControls(const QString& root) {
  bool ok = true;
  ok &= Save(ShadowFrame(64, 22, 6, 70, kWhite), root, QStringLiteral("Common/bk.png"));
  ok &= Save(ShadowFrame(40, 12, 4, 60, kWhite), root, QStringLiteral("Common/MenuShadow.png"));
  ok &= Save(VerticalScrollBar(), root, QStringLiteral("Common/vscrollbar.png"));
  ok &= Save(HorizontalScrollBar(), root, QStringLiteral("Common/hscrollbar.png"));
  ok &= Save(CaptionButton(false), root, QStringLiteral("Common/sysbtn_min.png"));
  ok &= Save(CaptionButton(true), root, QStringLiteral("Common/sysbtn_close.png"));
  ok &=
      Save(FilledButton(kBlue, kBlueHot, kBluePushed), root, QStringLiteral("Common/btn_blue.png"));
  ok &= Save(FilledButton(kGreen, kGreenHot, kGreenPushed), root,
             QStringLiteral("Common/btn_green.png"));
  ok &= Save(OutlineButton(), root, QStringLiteral("Common/btn_line.png"));
  ok &= Save(ComboFace(), root, QStringLiteral("Common/combo.png"));
  ok &= Save(EditFace(), root, QStringLiteral("Common/edit.png"));
  ok &= Save(ProgressTrack(false), root, QStringLiteral("Common/progress_bk.png"));
  ok &= Save(ProgressTrack(true), root, QStringLiteral("Common/progress_fore.png"));
  ok &= Save(FolderButton(), root, QStringLiteral("Common/folder.png"));
  ok &= Save(SpinnerFrames(), root, QStringLiteral("Images/loading.png"));
  return ok;
}

}  // namespace skin::art
