#pragma once
// A window's images: pictures added at run time under a name (looked up first) and pictures of
// the skin archive, decoded once on first use. On high-density screens the skin's `name@2x.ext`
// is preferred; it carries a device pixel ratio of 2, so its logical size equals the plain one.
#include <QImage>
#include <QString>
#include <map>
#include <optional>

namespace kit::detail {

struct ImageCache {
  // Null image when neither a run-time picture nor a decodable skin file has this name.
  const QImage& Get(const QString& name, qreal devicePixelRatio = 1.0);
  bool Add(const QString& name, QImage image);
  bool Remove(const QString& name);
  bool Has(const QString& name) const { return added.count(name) != 0; }

  std::map<QString, QImage> added;
  std::map<QString, QImage> fromSkin;  // null entries remember files that are missing

 private:
  const QImage& FromSkin(const QString& name, qreal devicePixelRatio);
};

// "Images/a.png" -> "Images/a@2x.png".
QString DoubleDensityName(const QString& name);

}  // namespace kit::detail
