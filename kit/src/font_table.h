#pragma once
// A window's fonts, as its layout files declare them: an id per font and one default.
//
// The table changes only while a window's layout is built; it is read on every text a control
// draws. A lookup (for rich text) shares the table as it is then instead of copying it, and a
// font added later replaces the table, never a lookup's view of it.
//
// Threads: UI thread only, as the window that owns it.
#include <map>
#include <memory>
#include <optional>

#include "kit/markup.h"
#include "kit/types.h"

namespace kit::detail {

class FontTable {
 public:
  FontTable();
  // Adds or replaces font `id`; one marked as default becomes the default (the last so marked).
  void Add(int id, FontInfo font, bool isDefault);
  // Font `id`, else the default font; none when the table is empty.
  std::optional<FontInfo> Get(int id) const;
  // Fonts by id (no default), valid on its own after the table changes or goes.
  FontLookup Lookup() const;

 private:
  std::shared_ptr<const std::map<int, FontInfo>> fonts_;
  int defaultId_ = -1;
};

}  // namespace kit::detail
