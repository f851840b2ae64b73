/*
 * Resolves picture names to images and keeps the results in two maps. Get tries the run-time
 * pictures, then the double-density skin file if the ratio is above 1, then the plain one.
 * FromSkin stores what it finds, failures included, and the references returned point into the
 * maps, so they last as long as the entry does.
 */
#include "image_cache.h"

#include <cmath>

#include "kit/application.h"
#include "values.h"

namespace kit::detail {

// 65 pixels at density 2 are 32.5 logical ones, rounded to 33.
Size CachedImage::LogicalSize() const {
  if (!image) return {};
  const Size pixels = image->PixelSize();
  return Size{static_cast<int>(std::lround(pixels.cx / density)),
              static_cast<int>(std::lround(pixels.cy / density))};
}

std::u16string DoubleDensityName(std::u16string_view name) {
  const std::size_t slash = name.find_last_of(u"/\\");
  std::size_t dot = name.rfind(u'.');
  // A dot in a folder name starts no extension: "a.b/pic" becomes "a.b/pic@2x".
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
    dot = name.size();
  std::u16string result(name);
  return result.insert(dot, u"@2x");
}

const CachedImage& ImageCache::Get(const std::u16string& name, double devicePixelRatio) {
  auto addedIt = added.find(name);
  if (addedIt != added.end()) return addedIt->second;
  if (devicePixelRatio > 1.0) {
    const CachedImage& sharp = FromSkin(DoubleDensityName(name), 2.0);
    if (sharp) return sharp;
  }
  return FromSkin(name, 1.0);
}

const CachedImage& ImageCache::FromSkin(const std::u16string& name, double density) {
  auto it = fromSkin.find(name);
  if (it != fromSkin.end()) return it->second;
  CachedImage entry;
  Application* app = Application::Instance();
  Backend* backend = Backend::Get();
  if (app && backend) {
    if (auto bytes = app->ReadSkinFile(NormalizeSkinPath(name))) {
      entry.image = backend->DecodeImage(*bytes, std::nullopt);
      entry.density = density;
    }
  }
  return fromSkin.emplace(name, std::move(entry)).first->second;
}

bool ImageCache::Add(const std::u16string& name, std::shared_ptr<Image> image) {
  if (!image) return false;
  // Replaces an earlier picture of this name and hides a skin picture of the same name until
  // Remove.
  added[name] = CachedImage{std::move(image), 1.0};
  return true;
}

bool ImageCache::Remove(const std::u16string& name) { return added.erase(name) != 0; }

}  // namespace kit::detail
