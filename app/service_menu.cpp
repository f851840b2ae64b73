// The customer-service corner: the popup menu of the kfBtn buttons and the store's links.
#include <cctype>

#include "app/frame_wnd.h"
#include "pages/json_read.h"
#include "platform/text.h"

namespace {

struct MenuLink {
  const char16_t* item;
  const char* key;
};

// Service and Advice open the same link.
constexpr MenuLink kMenuLinks[] = {
    {u"Service", "advice"}, {u"Remote", "remote"}, {u"Unzip", "zip"}, {u"Advice", "advice"}};

}  // namespace

void CFrameWnd::OpenServiceMenu(kit::Control& button) {
  menu_.reset();  // at most one menu object at a time
  menu_ = std::make_unique<kit::MenuWnd>();
  const kit::Rect rect = button.GetPos();
  const kit::Point point = ClientToScreen(kit::Point{rect.left, rect.bottom});
  if (!menu_->Init(u"Menu.xml", point, *this)) {
    menu_.reset();
  }
}

void CFrameWnd::OnMenuCommand(kit::WParam wParam) {
  if (wParam == 0) {
    return;
  }
  std::u16string name;
  {
    std::unique_ptr<kit::MenuCommand> command = kit::TakeMenuCommand(wParam);
    if (!command) return;
    name = command->name;
  }
  const char* key = nullptr;
  for (const MenuLink& link : kMenuLinks) {
    if (kit::NamesEqual(name, link.item)) {
      key = link.key;
      break;
    }
  }
  if (key == nullptr) {
    return;
  }
  // Before the product has arrived, or with the link absent or not a text, nothing opens.
  const auto document = State().Product();
  const nlohmann::json* data = pages::ProductData(*document);
  const std::string* link = data != nullptr ? pages::StringMember(*data, key) : nullptr;
  if (link != nullptr) {
    OpenLink(*link);
  }
}

void CFrameWnd::OpenLink(const std::string& utf8Link) {
  const std::u16string link = platform::FromUtf8(utf8Link);
  if (!kit::IsWebLink(link)) {
    return;
  }
  kit::OpenWithShell(link);
}
