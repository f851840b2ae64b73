// Small painting helpers shared by the skin art generator: palette, state strips, shadows and
// the writer that puts each picture under its path inside the skin folder.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <array>
#include <functional>

namespace skin::art {

// The light palette of the skin. The layouts repeat a few of these as #aarrggbb colours.
namespace palette {
inline const QColor kBlue{0x14, 0x73, 0xe6};  // accent, also the "paid" text colour
inline const QColor kBlueHot{0x2f, 0x86, 0xf0};
inline const QColor kBluePushed{0x0f, 0x5c, 0xbd};
inline const QColor kGreen{0x1a, 0xad, 0x5c};  // WeChat Pay button and icon
inline const QColor kGreenHot{0x27, 0xc0, 0x6c};
inline const QColor kGreenPushed{0x14, 0x8f, 0x4b};
inline const QColor kDisabled{0xc9, 0xcd, 0xd3};
inline const QColor kBorder{0xdc, 0xe0, 0xe6};
inline const QColor kPanel{0xf5, 0xf7, 0xfa};
inline const QColor kText{0x33, 0x36, 0x3b};
inline const QColor kTextSoft{0x8a, 0x90, 0x99};
inline const QColor kWhite{0xff, 0xff, 0xff};
}  // namespace palette

// The four button states in the order the layouts cut them out of a strip.
enum class State { Normal = 0, Hot = 1, Pushed = 2, Disabled = 3 };
inline constexpr std::array<State, 4> kAllStates{State::Normal, State::Hot, State::Pushed,
                                                 State::Disabled};

// Every picture is painted once per scale: 1 for the plain file, 2 for `name@2x.ext` that the kit
// picks on high-density screens. Painters work in logical pixels; the canvas carries the scale as
// its device pixel ratio, so QPainter maps them to device pixels.
void SetScale(int scale);
int Scale();

// A transparent ARGB canvas of width x height logical pixels at the current scale.
QImage Canvas(int width, int height);
// An opaque canvas (photos, saved as JPEG) at the current scale.
QImage OpaqueCanvas(int width, int height);

// Paints `cells` cells of cellWidth x cellHeight side by side; the painter of each cell is
// translated to the cell's origin.
QImage HorizontalStrip(int cellWidth, int cellHeight, int cells,
                       const std::function<void(QPainter&, int cell)>& paintCell);

// A soft drop shadow around a rounded rectangle that fills the image minus `spread` pixels on
// every side; the inner rectangle is painted in `fill` (transparent when invalid).
QImage ShadowFrame(int size, int spread, int radius, int maxAlpha, QColor fill);

// The face used for Chinese text in the pictures.
QFont UiFont(int pixelSize, bool bold = false);

// Writes the picture to <root>/<relativePath> (with "@2x" before the extension at scale 2),
// creating folders; JPEG when the path ends in .jpg.
// Returns false (after printing the reason) when the file cannot be written.
bool Save(const QImage& image, const QString& root, const QString& relativePath);

}  // namespace skin::art
