#include "image_cache.h"

#include "kit/application.h"
#include "values.h"

namespace kit::detail {

QString DoubleDensityName(const QString& name) {
  const qsizetype slash =
      std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= slash) dot = name.size();
  QString result = name;
  return result.insert(dot, QStringLiteral("@2x"));
}

const QImage& ImageCache::Get(const QString& name, qreal devicePixelRatio) {
  auto addedIt = added.find(name);
  if (addedIt != added.end()) return addedIt->second;
  if (devicePixelRatio > 1.0) {
    const QImage& sharp = FromSkin(DoubleDensityName(name), 2.0);
    if (!sharp.isNull()) return sharp;
  }
  return FromSkin(name, 1.0);
}

const QImage& ImageCache::FromSkin(const QString& name, qreal devicePixelRatio) {
  auto it = fromSkin.find(name);
  if (it != fromSkin.end()) return it->second;
  QImage image;
  if (Application* app = Application::Instance()) {
    if (auto bytes = app->ReadSkinFile(NormalizeSkinPath(FromQt(name)))) {
      image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                         static_cast<int>(bytes->size()));
    }
  }
  if (!image.isNull()) image.setDevicePixelRatio(devicePixelRatio);
  return fromSkin.emplace(name, std::move(image)).first->second;
}

bool ImageCache::Add(const QString& name, QImage image) {
  if (image.isNull()) return false;
  added[name] = std::move(image);
  return true;
}

bool ImageCache::Remove(const QString& name) { return added.erase(name) != 0; }

}  // namespace kit::detail
