// skin-art: paints every picture of the skin into a folder (by default the skin's images/).
// Run it after changing a painter and commit the pictures it writes:
//   cmake --build <build> --target skin-art && <build>/skin/skin-art skin/images
#include "art.h"
#include "paint_kit.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
  // Painting text needs a GUI application object but never a screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin-art <output folder>\n");
    return 2;
  }
  if (!QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei"))) {
    std::fprintf(stderr, "the font WenQuanYi Micro Hei is not installed (fonts-wqy-microhei)\n");
    return 1;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  bool ok = true;
  for (int scale : {1, 2}) {
    skin::art::SetScale(scale);
    ok &= skin::art::PaintControls(root);
    ok &= skin::art::PaintIcons(root);
    ok &= skin::art::PaintSlides(root);
  }
  skin::art::SetScale(1);
  ok &= skin::art::PaintDesktopIcons(root);
  return ok ? 0 : 1;
}
