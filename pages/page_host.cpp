/*
 * Sets text and enabling by control name on the UI thread, so pages can drive skins that lack some
 * of the controls.
 */
#include "pages/page_host.h"

#include <utility>

#include "kit/control.h"

namespace pages {

void PageHost::SetControlText(std::u16string_view name, std::u16string text) {
  if (auto* control = Find<kit::Control>(name)) {
    control->SetText(std::move(text));
  }
}

void PageHost::SetControlEnabled(std::u16string_view name, bool enabled) {
  if (auto* control = Find<kit::Control>(name)) {
    control->SetEnabled(enabled);
  }
}

}  // namespace pages
