/*
 * Keeps one image string per visual state, set by attribute name, and picks the one for a state,
 * falling back where that state has none.
 */
#include "kit/state_images.h"

#include "values.h"

namespace kit {

bool StateImages::SetAttribute(std::u16string_view name, std::u16string_view value) {
  using detail::EqualsNoCase;
  std::u16string* target = EqualsNoCase(name, u"normalimage")     ? &normal
                           : EqualsNoCase(name, u"hotimage")      ? &hot
                           : EqualsNoCase(name, u"pushedimage")   ? &pushed
                           : EqualsNoCase(name, u"disabledimage") ? &disabled
                                                                  : nullptr;
  if (target == nullptr) return false;
  *target = value;
  return true;
}

// Pushed tries hot before normal; the other states fall straight back to normal. With only normal
// and hot set, Pushed gives hot and Disabled gives normal. The result may be empty.
const std::u16string& StateImages::For(VisualState state) const {
  switch (state) {
    case VisualState::Disabled:
      if (!disabled.empty()) return disabled;
      break;
    case VisualState::Pushed:
      if (!pushed.empty()) return pushed;
      if (!hot.empty()) return hot;
      break;
    case VisualState::Hot:
      if (!hot.empty()) return hot;
      break;
    case VisualState::Normal:
      break;
  }
  return normal;
}

}  // namespace kit
