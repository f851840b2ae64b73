#include "pages/page_host.h"

#include <utility>

#include "kit/control.h"

namespace pages {

void PageHost::SetControlText(std::u16string_view name, std::u16string text) {
  if (auto* control = Find<kit::Control>(name)) {
    control->SetText(std::move(text));
  }
}

}  // namespace pages
