#pragma once
// Conversions between the kit's value types and Qt's, for the Qt backend only.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/markup.h"
#include "kit/types.h"

namespace kit::detail {

inline QString ToQt(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::u16string FromQt(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}
inline QColor ToQColor(std::uint32_t argb) { return QColor::fromRgba(static_cast<QRgb>(argb)); }
inline QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline Rect FromQRect(const QRect& r) {
  return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
// The layouts' faces; an empty face is the skin's usual one.
QFont ToQFont(const FontInfo& info);

}  // namespace kit::detail
