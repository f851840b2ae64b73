/*
 * Shows the earlier orders and turns a click on a row's button into a message to the main window.
 * Only the entry's index travels, so the main window looks the order up again for itself.
 */
#include "pages/order_view.h"

#include <utility>

#include "pages/order_rows.h"
#include "pages/skin_names.h"

namespace skin = pages::skin;

COrderView::COrderView(kit::WindowImplBase& mainWindow, const pages::FrameState& state,
                       std::function<void(const COrderView*)> onGone)
    : mainWindow_(mainWindow), state_(state), onGone_(std::move(onGone)) {}

void COrderView::InitWindow() {
  kit::PaintManager& paint = GetPaintManager();
  closeBtn_ = paint.FindControl(skin::kCloseButton);
  pages::FillOrderRows(paint, paint.Find<kit::List>(skin::kOrders), *state_.Product());
  if (closeBtn_ != nullptr) {
    closeBtn_->SetEnabled(true);
  }
}

void COrderView::OnClick(kit::TNotifyUI& msg) {
  if (msg.sender == nullptr) {
    return;
  }
  if (msg.sender == closeBtn_) {
    Close();
    return;
  }
  const std::u16string& name = msg.sender->GetName();
  // A name that is only the prefix belongs to no row.
  if (name.size() <= skin::kRowActionPrefix.size() ||
      !kit::NameStartsWith(name, skin::kRowActionPrefix)) {
    return;
  }
  const std::uintptr_t index = msg.sender->GetTag();
  if (auto request = pages::OrderRowRequest(*state_.Product(), index)) {
    mainWindow_.PostMessage(*request, index, 0);
  }
  Close();
}

void COrderView::OnFinalMessage() {
  if (onGone_) onGone_(this);
  // Last, since no member may be touched once the object is gone.
  delete this;
}
