#pragma once
// A control notification as handed to WindowImplBase::Notify.
#include <string>

#include "kit/types.h"

namespace kit {

class Control;

// Notification types the kit sends.
inline constexpr char16_t kNotifyClick[] = u"click";
inline constexpr char16_t kNotifyItemSelect[] = u"itemselect";
inline constexpr char16_t kNotifyTabSelect[] = u"tabselect";

struct TNotifyUI {
  std::u16string type;  // compared exactly ("click", "itemselect", "tabselect")
  Control* sender = nullptr;
  WParam wParam = 0;  // itemselect/tabselect: the new index
  LParam lParam = 0;  // itemselect/tabselect: the previous index
};

}  // namespace kit
