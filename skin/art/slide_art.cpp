// The four carousel pictures of the product page header. Generated scenes (hills at dawn, a city
// at night, waves, a ringed planet) with a short line of text; a fixed seed keeps every run
// byte-for-byte the same.
#include "art.h"
#include "paint_kit.h"

#include <QPainterPath>

#include <cmath>
#include <random>

namespace skin::art {
namespace {

// The header spans the window's content width; the kit stretches it if the frame differs.
constexpr int kWidth = 876;
constexpr int kHeight = 380;

// Has to be the first thing painted on a slide, because it covers the whole uninitialised canvas.
void Sky(QPainter& p, QColor top, QColor bottom) {
  QLinearGradient g(0, 0, 0, kHeight);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(QRectF(0, 0, kWidth, kHeight), g);
}

// A ridge line made of a few summed sine waves, filled down to the bottom edge.
void Ridge(QPainter& p, double base, double amplitude, double phase, QColor color) {
  QPainterPath path;
  path.moveTo(0, kHeight);
  // The width 876 is a multiple of 4, so the last sample lands exactly on the right edge.
  for (int x = 0; x <= kWidth; x += 4) {
    const double t = x / static_cast<double>(kWidth);
    // The weights add up to 1, so the line stays within base ± amplitude: base 270 and amplitude
    // 40 keep it between 230 and 310.
    const double y = base - amplitude * (0.6 * std::sin(t * 7.0 + phase) +
                                         0.3 * std::sin(t * 17.0 + phase * 2.1) +
                                         0.1 * std::sin(t * 41.0 + phase * 3.7));
    path.lineTo(x, y);
  }
  path.lineTo(kWidth, kHeight);
  path.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPath(path);
}

// The generator is taken by reference and moves on with each star. Changing count therefore
// changes everything the caller draws from the same generator afterwards.
void Stars(QPainter& p, std::mt19937& random, int count, double maxY) {
  std::uniform_real_distribution<double> x(0, kWidth);
  std::uniform_real_distribution<double> y(0, maxY);
  std::uniform_real_distribution<double> size(0.5, 1.7);
  std::uniform_int_distribution<int> alpha(90, 230);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < count; ++i) {
    p.setBrush(QColor(255, 255, 255, alpha(random)));
    const double r = size(random);
    p.drawEllipse(QPointF(x(random), y(random)), r, r);
  }
}

void Headline(QPainter& p, const QString& title, const QString& subtitle) {
  // The dark copy goes first, 2 pixels right and down, so the white title lies over it as over a
  // shadow. The points are text baselines, not top corners.
  p.setPen(QColor(0, 0, 0, 70));
  p.setFont(UiFont(42, true));
  p.drawText(QPointF(62, 192), title);
  p.setPen(QColor(255, 255, 255));
  p.drawText(QPointF(60, 190), title);
  p.setFont(UiFont(20));
  p.setPen(QColor(255, 255, 255, 220));
  p.drawText(QPointF(62, 232), subtitle);
}

QImage DawnHills() {
  QImage image = OpaqueCanvas(kWidth, kHeight);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Sky(p, QColor(0x3b, 0x6c, 0xd6), QColor(0xf6, 0xb3, 0x8e));
  // The gradient radius equals the disc radius of 120 and its last stop is fully transparent, so
  // the glow fades out without a visible rim.
  QRadialGradient sun(QPointF(640, 250), 120);
  sun.setColorAt(0, QColor(255, 244, 214, 255));
  sun.setColorAt(0.35, QColor(255, 226, 170, 200));
  sun.setColorAt(1, QColor(255, 210, 160, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(sun);
  p.drawEllipse(QPointF(640, 250), 120, 120);
  // Painted from far to near after the sun, so the ridges cover its lower part. Each one sits
  // lower, is flatter and less transparent than the one before.
  Ridge(p, 270, 40, 0.4, QColor(0x8e, 0x7a, 0xc4, 200));
  Ridge(p, 305, 34, 1.9, QColor(0x5d, 0x56, 0xa8, 230));
  Ridge(p, 345, 26, 3.1, QColor(0x33, 0x34, 0x7a));
  Headline(p, QStringLiteral("畅玩经典 一站下载"),
           QStringLiteral("精选版本与插件，选好即可扫码购买"));
  return image;
}

QImage NightCity() {
  QImage image = OpaqueCanvas(kWidth, kHeight);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Sky(p, QColor(0x0b, 0x12, 0x2f), QColor(0x2a, 0x2f, 0x6e));
  // One seeded generator feeds the stars and then the buildings, so the order of the draws below
  // is part of the picture.
  std::mt19937 random(20240611);
  Stars(p, random, 160, 240);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf5, 0xf1, 0xdc));
  p.drawEllipse(QPointF(700, 90), 30, 30);
  // A second disc in a colour close to the sky's, shifted right and up, covers part of the moon
  // and leaves a crescent.
  p.setBrush(QColor(0x16, 0x1c, 0x45));
  p.drawEllipse(QPointF(714, 80), 28, 28);
  std::uniform_int_distribution<int> width(26, 64);
  std::uniform_int_distribution<int> height(70, 190);
  // Five equally likely values, of which only 0 lights a window: about one in five.
  std::uniform_int_distribution<int> lit(0, 4);
  // x advances by the building's width at the end of the body. The width is at least 26, so the
  // loop ends, and the last building may run past the right edge, where the canvas cuts it off.
  for (int x = 0; x < kWidth;) {
    const int w = width(random);
    const int h = height(random);
    p.setBrush(QColor(0x10, 0x15, 0x36));
    // Two pixels narrower than its slot, which leaves a gap of sky between neighbours.
    p.drawRect(QRectF(x, kHeight - h, w - 2, h));
    // Rows start 10 below the roof and stop 8 above the ground. The lowest building, 70 high, has
    // its roof at 310 and rows at 320, 334, 348 and 362; the narrowest, 26 wide, gets a single
    // column.
    for (int wy = kHeight - h + 10; wy < kHeight - 8; wy += 14) {
      for (int wx = x + 6; wx < x + w - 10; wx += 10) {
        if (lit(random) == 0) {
          p.setBrush(QColor(0xff, 0xd8, 0x7a, 210));
          p.drawRect(QRectF(wx, wy, 4, 6));
        }
      }
    }
    p.setBrush(QColor(0x10, 0x15, 0x36));
    x += w;
  }
  Headline(p, QStringLiteral("高速下载 断点续传"),
           QStringLiteral("多个文件同时下载，暂停后随时继续"));
  return image;
}

QImage Waves() {
  QImage image = OpaqueCanvas(kWidth, kHeight);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Sky(p, QColor(0x0f, 0x9b, 0x9b), QColor(0x1d, 0x5f, 0xb8));
  // The translucent bands overlap, so the picture grows lighter towards the bottom. Band 0 starts
  // around y = 120 with alpha 18, band 6 around y = 360 with alpha 42.
  for (int band = 0; band < 7; ++band) {
    QPainterPath path;
    const double base = 120 + band * 40;
    path.moveTo(0, kHeight);
    for (int x = 0; x <= kWidth; x += 4) {
      path.lineTo(x, base + 22 * std::sin(x / 90.0 + band * 0.9));
    }
    path.lineTo(kWidth, kHeight);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 18 + band * 4));
    p.drawPath(path);
  }
  Headline(p, QStringLiteral("安全支付 扫码即得"),
           QStringLiteral("微信支付与支付宝，付款后立即开始下载"));
  return image;
}

QImage RingedPlanet() {
  QImage image = OpaqueCanvas(kWidth, kHeight);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Sky(p, QColor(0x1a, 0x0f, 0x3a), QColor(0x4a, 0x1d, 0x5e));
  std::mt19937 random(7);
  Stars(p, random, 220, kHeight);
  const QPointF centre(650, 200);
  QRadialGradient body(centre + QPointF(-30, -30), 120);
  body.setColorAt(0, QColor(0xff, 0xb8, 0x7a));
  body.setColorAt(1, QColor(0xc2, 0x45, 0x6e));
  // The planet is drawn around the origin of a moved and tilted coordinate system; the restore
  // below has to come before Headline, or the text would be tilted too.
  p.save();
  p.translate(centre);
  p.rotate(-16);
  p.setPen(QPen(QColor(0xff, 0xe0, 0xc0, 150), 7));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(-170, -34, 340, 68), 180 * 16, 180 * 16);  // back half of the ring
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawEllipse(QPointF(0, 0), 92, 92);
  p.setPen(QPen(QColor(0xff, 0xe0, 0xc0, 200), 7));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(-170, -34, 340, 68), 0, -180 * 16);  // front half over the body
  p.restore();
  Headline(p, QStringLiteral("专属客服 1对1解答"),
           QStringLiteral("安装遇到问题？在线客服随时帮您"));
  return image;
}

}  // namespace

bool PaintSlides(const QString& root) {
  bool ok = true;
  // &= on bool does not short-circuit, so the remaining slides are still painted and saved after
  // one fails.
  ok &= Save(DawnHills(), root, QStringLiteral("Images/Header/slide0.jpg"));
  ok &= Save(NightCity(), root, QStringLiteral("Images/Header/slide1.jpg"));
  ok &= Save(Waves(), root, QStringLiteral("Images/Header/slide2.jpg"));
  ok &= Save(RingedPlanet(), root, QStringLiteral("Images/Header/slide3.jpg"));
  return ok;
}

}  // namespace skin::art
