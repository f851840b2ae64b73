/*
 * Keeps fonts by id in a constant map behind a shared pointer; Add swaps in a changed copy, so a
 * function from Lookup goes on reading the map it captured.
 */
#include "font_table.h"

#include <utility>

namespace kit::detail {

FontTable::FontTable() : fonts_(std::make_shared<const std::map<int, FontInfo>>()) {}

void FontTable::Add(int id, FontInfo font, bool isDefault) {
  auto next = std::make_shared<std::map<int, FontInfo>>(*fonts_);
  (*next)[id] = std::move(font);
  fonts_ = std::move(next);
  if (isDefault) defaultId_ = id;
}

std::optional<FontInfo> FontTable::Get(int id) const {
  auto it = fonts_->find(id);
  // The default id starts at -1 and may match no entry, hence the second check.
  if (it == fonts_->end()) it = fonts_->find(defaultId_);
  if (it == fonts_->end()) return std::nullopt;
  return it->second;
}

FontLookup FontTable::Lookup() const {
  return [fonts = fonts_](int id) -> std::optional<FontInfo> {
    auto it = fonts->find(id);
    if (it == fonts->end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace kit::detail
