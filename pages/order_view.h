#pragma once
// The order history window: the earlier orders of this machine, each with one action button
// ("去支付" or "去下载") that hands the order to the main window by a posted message.
#include <functional>

#include "kit/kit.h"
#include "pages/frame_state.h"

// Self-deleting window object: the kit's window model ends its life in OnFinalMessage.
class COrderView : public kit::WindowImplBase {
 public:
  // `mainWindow` receives the row buttons' messages; `onGone` is called as the window goes.
  COrderView(kit::WindowImplBase& mainWindow, const pages::FrameState& state,
             std::function<void(const COrderView*)> onGone = {});

  std::u16string GetWindowClassName() const override { return u"CreateWnd"; }
  std::u16string GetSkinFile() override { return u"OrdersDlg.xml"; }
  void InitWindow() override;
  void OnClick(kit::TNotifyUI& msg) override;
  void OnFinalMessage() override;

 private:
  kit::WindowImplBase& mainWindow_;
  const pages::FrameState& state_;
  std::function<void(const COrderView*)> onGone_;
  kit::Control* closeBtn_ = nullptr;
};
