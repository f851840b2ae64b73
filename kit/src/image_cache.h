#pragma once
// A window's images: pictures added at run time under a name (looked up first) and pictures of
// the skin archive, decoded once on first use.
#include <QImage>
#include <QString>
#include <map>
#include <optional>

namespace kit::detail {

struct ImageCache {
  // Null image when neither a run-time picture nor a decodable skin file has this name.
  const QImage& Get(const QString& name);
  bool Add(const QString& name, QImage image);
  bool Remove(const QString& name);
  bool Has(const QString& name) const { return added.count(name) != 0; }

  std::map<QString, QImage> added;
  std::map<QString, QImage> fromSkin;  // null entries remember files that are missing
};

}  // namespace kit::detail
