// The comparison of two galleries, with Qt's image reading (the Linux build).
#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "compare.h"

namespace {

int Compare(const QString& before, const QString& after) {
  constexpr double kMaxShare = 0.005;
  constexpr int kMaxStrong = 16;
  constexpr int kStrong = 64;
  const QStringList names = QDir(before).entryList({QStringLiteral("*.png")}, QDir::Files);
  if (names.isEmpty()) {
    std::fprintf(stderr, "no pictures in %s\n", qPrintable(before));
    return 1;
  }
  bool ok = true;
  for (const QString& name : names) {
    const QImage a = QImage(QDir(before).filePath(name)).convertToFormat(QImage::Format_ARGB32);
    const QImage b = QImage(QDir(after).filePath(name)).convertToFormat(QImage::Format_ARGB32);
    if (b.isNull() || a.size() != b.size()) {
      std::printf("%s: missing or of another size\n", qPrintable(name));
      ok = false;
      continue;
    }
    long differing = 0;
    long strong = 0;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        if (d == 0) continue;
        ++differing;
        if (d > kStrong) ++strong;
        largest = std::max(largest, d);
      }
    }
    const double share =
        static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
    const bool passes = share <= kMaxShare && strong <= kMaxStrong;
    std::printf("%s: %ld pixels differ (%.3f %%), %ld by more than %d, largest %d: %s\n",
                qPrintable(name), differing, share * 100, strong, kStrong, largest,
                passes ? "same" : "DIFFERENT");
    ok &= passes;
  }
  return ok ? 0 : 1;
}

}  // namespace

int ComparePictures(const char* before, const char* after) {
  return Compare(QString::fromLocal8Bit(before), QString::fromLocal8Bit(after));
}
