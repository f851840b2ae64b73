#pragma once
// A window's images: pictures added at run time under a name (looked up first) and pictures of
// the skin archive, decoded once on first use. On high-density screens the skin's `name@2x.ext`
// is preferred; it carries a density of 2, so its logical size equals the plain one.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "backend.h"

namespace kit::detail {

struct CachedImage {
  std::shared_ptr<Image> image;  // null: missing or not decodable
  double density = 1.0;          // device pixels per logical pixel
  explicit operator bool() const { return image != nullptr; }
  Size LogicalSize() const;
};

struct ImageCache {
  // An empty entry when neither a run-time picture nor a decodable skin file has this name.
  const CachedImage& Get(const std::u16string& name, double devicePixelRatio = 1.0);
  bool Add(const std::u16string& name, std::shared_ptr<Image> image);
  bool Remove(const std::u16string& name);
  bool Has(const std::u16string& name) const { return added.count(name) != 0; }

  std::map<std::u16string, CachedImage> added;
  std::map<std::u16string, CachedImage> fromSkin;  // empty entries remember missing files

 private:
  const CachedImage& FromSkin(const std::u16string& name, double density);
};

// "Images/a.png" -> "Images/a@2x.png".
std::u16string DoubleDensityName(std::u16string_view name);

}  // namespace kit::detail
