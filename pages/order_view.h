#pragma once
// The order history window: the earlier orders of this machine, each with one action button
// ("去支付" or "去下载") that hands the order to the main window by a posted message.
#include <nlohmann/json.hpp>

#include "kit/kit.h"

namespace pages {
class MainWindowBase;
}

// Self-deleting window object: the kit's window model ends its life in OnFinalMessage.
class COrderView : public kit::WindowImplBase {
 public:
  explicit COrderView(pages::MainWindowBase& mainWindow);

  std::u16string GetWindowClassName() const override { return u"CreateWnd"; }
  std::u16string GetSkinFile() override { return u"OrdersDlg.xml"; }
  void InitWindow() override;
  void OnClick(kit::TNotifyUI& msg) override;
  void OnFinalMessage() override;

  // An entry's payment state, read one way for both its row texts and its button's request:
  // a number is read as a 32-bit integer, as the order status reply's status is, so 2.0 and 2.5
  // are both paid; anything else (missing, a string) is unpaid.
  enum class PaymentState { Unpaid, Paying, Paid };
  static PaymentState StateOf(const nlohmann::json* status);

  // Row texts by order status: 2 paid, 1 being paid, anything else unpaid.
  struct RowTexts {
    std::u16string status;
    std::u16string handle;
  };
  static RowTexts TextsForStatus(const nlohmann::json* status);

 private:
  pages::MainWindowBase& mainWindow_;
  kit::List* orders_ = nullptr;
  kit::Control* closeBtn_ = nullptr;
};
