// The comparison of two galleries, with Qt's image reading (the Linux build).
#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "compare.h"

namespace {

struct Tolerance {
  int block;              // pixels are compared as averages over block x block squares
  int strong;             // a channel difference above this is a strong one
  double maxShare;        // of the compared cells that may differ at all
  double maxStrongShare;  // of the cells that may differ strongly
  int maxStrong;          // and at most this many of them
};

// The same engine before and after a change: antialiased edges may move a little; a control
// drawn elsewhere or not at all does not pass.
constexpr Tolerance kSameEngine{1, 64, 0.005, 1.0, 16};
// Two engines (Qt on Linux, Direct2D and DirectWrite on Windows): glyphs, smoothing and
// rounded corners differ pixel by pixel, so squares of 8 x 8 pixels are compared by their
// average; at most 6 squares may differ strongly. A label, picture or control missing or moved
// changes many whole squares (a failure message in place of the spinner: 46).
constexpr Tolerance kAcrossEngines{8, 48, 1.0, 1.0, 6};

// Premultiplied averages of the image's block x block squares, 4 channels each.
std::vector<int> Cells(const QImage& image, int block, int& columns, int& rows) {
  columns = (image.width() + block - 1) / block;
  rows = (image.height() + block - 1) / block;
  std::vector<int> sums(static_cast<std::size_t>(columns) * rows * 5, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      int* cell = &sums[(static_cast<std::size_t>(y / block) * columns + x / block) * 5];
      const int a = qAlpha(p);
      cell[0] += qRed(p) * a / 255;
      cell[1] += qGreen(p) * a / 255;
      cell[2] += qBlue(p) * a / 255;
      cell[3] += a;
      cell[4] += 1;
    }
  }
  std::vector<int> cells(static_cast<std::size_t>(columns) * rows * 4);
  for (std::size_t i = 0; i < cells.size() / 4; ++i)
    for (int c = 0; c < 4; ++c) cells[i * 4 + c] = sums[i * 5 + c] / std::max(1, sums[i * 5 + 4]);
  return cells;
}

int Compare(const QString& before, const QString& after, const Tolerance& tolerance) {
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
    int columns = 0, rows = 0;
    const std::vector<int> ca = Cells(a, tolerance.block, columns, rows);
    const std::vector<int> cb = Cells(b, tolerance.block, columns, rows);
    long differing = 0;
    long strong = 0;
    int largest = 0;
    for (std::size_t i = 0; i < ca.size(); i += 4) {
      int d = 0;
      for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(ca[i + c] - cb[i + c]));
      if (d == 0) continue;
      ++differing;
      if (d > tolerance.strong) ++strong;
      largest = std::max(largest, d);
    }
    const double total = static_cast<double>(ca.size() / 4);
    const double share = static_cast<double>(differing) / total;
    const double strongShare = static_cast<double>(strong) / total;
    const bool passes = share <= tolerance.maxShare && strongShare <= tolerance.maxStrongShare &&
                        strong <= tolerance.maxStrong;
    std::printf(
        "%s: %ld of %.0f cells of %dx%d differ (%.3f %%), %ld by more than %d (%.3f %%), "
        "largest %d: %s\n",
        qPrintable(name), differing, total, tolerance.block, tolerance.block, share * 100, strong,
        tolerance.strong, strongShare * 100, largest, passes ? "same" : "DIFFERENT");
    ok &= passes;
  }
  return ok ? 0 : 1;
}

}  // namespace

int ComparePictures(const char* before, const char* after, bool acrossEngines) {
  return Compare(QString::fromLocal8Bit(before), QString::fromLocal8Bit(after),
                 acrossEngines ? kAcrossEngines : kSameEngine);
}
