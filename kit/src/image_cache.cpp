#include "image_cache.h"

#include "kit/application.h"
#include "values.h"

namespace kit::detail {

const QImage& ImageCache::Get(const QString& name) {
  auto added_it = added.find(name);
  if (added_it != added.end()) return added_it->second;
  auto it = fromSkin.find(name);
  if (it != fromSkin.end()) return it->second;
  QImage image;
  if (Application* app = Application::Instance()) {
    if (auto bytes = app->ReadSkinFile(NormalizeSkinPath(FromQt(name)))) {
      image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                         static_cast<int>(bytes->size()));
    }
  }
  return fromSkin.emplace(name, std::move(image)).first->second;
}

bool ImageCache::Add(const QString& name, QImage image) {
  if (image.isNull()) return false;
  added[name] = std::move(image);
  return true;
}

bool ImageCache::Remove(const QString& name) { return added.erase(name) != 0; }

}  // namespace kit::detail
