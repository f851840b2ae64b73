// The three groups of pictures the generator paints; each writes its files under `root` and
// answers false when one of them could not be written.
#pragma once

#include <QString>

namespace skin::art {

bool PaintControls(const QString& root);
bool PaintIcons(const QString& root);
bool PaintSlides(const QString& root);
// The program's icon for the desktop's icon theme (not part of the skin archive).
bool PaintDesktopIcons(const QString& root);

}  // namespace skin::art
