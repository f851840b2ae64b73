// Icons: the application icon and the title bar logo, the payment way marks, the service corner
// headset and the four service menu icons. Simple line and flat shapes in the skin's palette.
#include "art.h"
#include "paint_kit.h"

#include <QPainterPath>

namespace skin::art {
namespace {

using namespace palette;

// Paints at a 64-unit design grid scaled to `size` pixels.
QImage Icon(int size, const std::function<void(QPainter&)>& paint) {
  QImage image = Canvas(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size / 64.0, size / 64.0);
  paint(p);
  return image;
}

void RoundedTile(QPainter& p, QColor top, QColor bottom, double radius) {
  QLinearGradient g(0, 0, 0, 64);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), radius, radius);
}

// Application mark: a blue tile with a white arrow landing in a tray.
void AppMark(QPainter& p) {
  RoundedTile(p, QColor(0x3a, 0x95, 0xf5), QColor(0x10, 0x5f, 0xcf), 14);
  p.setPen(QPen(kWhite, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(32, 14), QPointF(32, 36));
  p.drawPolyline(QPolygonF({QPointF(22, 27), QPointF(32, 37), QPointF(42, 27)}));
  p.drawPolyline(QPolygonF({QPointF(16, 38), QPointF(16, 48), QPointF(48, 48), QPointF(48, 38)}));
}

// WeChat Pay way: a green tile with two overlapping speech bubbles (a generic chat mark).
void ChatPayMark(QPainter& p) {
  RoundedTile(p, kGreenHot, kGreenPushed, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawEllipse(QRectF(9, 13, 30, 24));
  QPainterPath tail;
  tail.moveTo(14, 32);
  tail.lineTo(11, 41);
  tail.lineTo(21, 35);
  p.drawPath(tail);
  p.setBrush(QColor(0xe9, 0xf8, 0xef));
  p.drawEllipse(QRectF(27, 25, 28, 22));
  QPainterPath tail2;
  tail2.moveTo(49, 43);
  tail2.lineTo(53, 51);
  tail2.lineTo(44, 46);
  p.drawPath(tail2);
  p.setBrush(kGreen);
  p.drawEllipse(QPointF(19, 24), 2.6, 2.6);
  p.drawEllipse(QPointF(29, 24), 2.6, 2.6);
}

// Alipay way: a blue tile with the character 支 in white.
void CharacterPayMark(QPainter& p) {
  RoundedTile(p, QColor(0x2a, 0x9b, 0xf7), QColor(0x0b, 0x6b, 0xd9), 14);
  p.setPen(kWhite);
  p.setFont(UiFont(44, true));
  p.drawText(QRectF(0, 0, 64, 62), Qt::AlignCenter, QStringLiteral("支"));
}

// Service corner: a headset in a light blue disc.
void Headset(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xe3, 0xef, 0xfd));
  p.drawEllipse(QRectF(1, 1, 62, 62));
  p.setPen(QPen(kBlue, 5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(15, 13, 34, 34), 0, 180 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(11, 28, 10, 16), 4, 4);
  p.drawRoundedRect(QRectF(43, 28, 10, 16), 4, 4);
  p.setPen(QPen(kBlue, 3.5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(18, 30, 30, 20), 270 * 16, 90 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(26, 46, 10, 6), 3, 3);
}

QPen Line(QColor color) { return QPen(color, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Contact: a chat bubble with three dots.
void ContactIcon(QPainter& p) {
  p.setPen(Line(kBlue));
  p.setBrush(Qt::NoBrush);
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(8, 10, 48, 34), 10, 10);
  p.drawPath(bubble);
  p.drawPolyline(QPolygonF({QPointF(20, 44), QPointF(16, 55), QPointF(30, 44)}));
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  for (int x : {21, 32, 43}) {
    p.drawEllipse(QPointF(x, 27), 3.5, 3.5);
  }
}

// Remote assistance: a screen with a circling arrow.
void RemoteIcon(QPainter& p) {
  const QColor color(0x1a, 0x9e, 0x8f);
  p.setPen(Line(color));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(7, 9, 50, 36), 5, 5);
  p.drawLine(QPointF(24, 55), QPointF(40, 55));
  p.drawLine(QPointF(32, 45), QPointF(32, 55));
  p.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawArc(QRectF(21, 17, 22, 20), 40 * 16, 280 * 16);
  p.drawPolyline(QPolygonF({QPointF(41, 15), QPointF(41.5, 22), QPointF(35, 22)}));
}

// Archiving software: a box with a zip track down its middle.
void ArchiveIcon(QPainter& p) {
  const QColor color(0xe8, 0x8f, 0x1a);
  p.setPen(Line(color));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(10, 8, 44, 48), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  for (int y = 12; y <= 32; y += 7) {
    p.drawRect(QRectF(28, y, 5, 3.5));
    p.drawRect(QRectF(33, y + 3.5, 5, 3.5));
  }
  p.drawRoundedRect(QRectF(26, 38, 12, 12), 3, 3);
}

// Complaints and suggestions: a question mark in a ring.
void HelpIcon(QPainter& p) {
  const QColor color(0xd9, 0x4f, 0x6a);
  p.setPen(Line(color));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(7, 7, 50, 50));
  QPainterPath hook;
  hook.moveTo(24, 25);
  hook.cubicTo(24, 15, 41, 15, 41, 25);
  hook.cubicTo(41, 32, 32, 32, 32, 39);
  p.drawPath(hook);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QPointF(32, 47), 3.5, 3.5);
}

}  // namespace

bool PaintIcons(const QString& root) {
  bool ok = true;
  ok &= Save(Icon(128, AppMark), root, QStringLiteral("Images/icon.png"));
  ok &= Save(Icon(24, AppMark), root, QStringLiteral("Images/logo.png"));
  ok &= Save(Icon(20, ChatPayMark), root, QStringLiteral("Images/wxpay.png"));
  ok &= Save(Icon(20, CharacterPayMark), root, QStringLiteral("Images/alipay.png"));
  ok &= Save(Icon(32, Headset), root, QStringLiteral("Images/service_blue.png"));
  ok &= Save(Icon(20, ContactIcon), root, QStringLiteral("Images/AboutUs.png"));
  ok &= Save(Icon(20, RemoteIcon), root, QStringLiteral("Images/History.png"));
  ok &= Save(Icon(20, ArchiveIcon), root, QStringLiteral("Images/Unzip.png"));
  ok &= Save(Icon(20, HelpIcon), root, QStringLiteral("Images/Help.png"));
  return ok;
}

bool PaintDesktopIcons(const QString& root) {
  // The desktop's icon theme wants plain pixel sizes, painted from the same mark: 48 and 256 for
  // Linux, and every size Windows shows (16 in title bars and lists, 24, 32 and 48 on the
  // desktop and in Explorer's views, up to 256), which skin/windows/icon.ico holds. Painted at
  // each size rather than scaled down, so the small ones stay sharp.
  bool ok = true;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    ok &= Save(Icon(size, AppMark), root, QStringLiteral("Desktop/tarnwick-%1.png").arg(size));
  }
  return ok;
}

}  // namespace skin::art
