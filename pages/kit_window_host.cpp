#include "pages/kit_window_host.h"

#include <utility>

#include "kit/containers.h"
#include "kit/types.h"
#include "kit/ui_dispatcher.h"

namespace pages {

void KitWindowHost::SelectTab(const skin::TabPage& page) {
  if (auto* tab = Find<kit::TabLayout>(page.layout)) {
    tab->SelectItem(page.index);
  }
}

bool KitWindowHost::OnUi(std::function<void()> change) {
  return kit::UiDispatcher::Instance().Invoke(std::move(change));
}

void KitWindowHost::Post(std::function<void()> work) {
  kit::UiDispatcher::Instance().Post(std::move(work));
}

kit::MessageResult KitWindowHost::Box(std::u16string_view text, std::u16string_view caption,
                                      kit::MessageIcon icon, kit::MessageButtons buttons,
                                      std::u16string_view detail) {
  return kit::MessageBox(&window_, text, caption, icon, buttons, detail);
}

void KitWindowHost::UnownedBox(std::u16string_view text, std::u16string_view caption,
                               kit::MessageIcon icon) {
  if (!window_.IsWindow()) return;  // the run has ended: nobody is left to read it
  kit::MessageBox(nullptr, text, caption, icon, kit::MessageButtons::Ok);
}

void KitWindowHost::CloseWithoutAsking() { window_.PostMessage(kit::kWmClose); }

void KitWindowHost::OpenOrderHistory() {
  // The history window runs modally on the UI thread; the caller does not wait for it.
  kit::UiDispatcher::Instance().Post([open = openHistory_] { open(); });
}

}  // namespace pages
