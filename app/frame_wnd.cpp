#include "app/frame_wnd.h"

#include "exec/task_queue.h"
#include "platform/text.h"

namespace {

bool NameIs(const kit::Control* control, std::u16string_view name) {
  if (control == nullptr) return false;
  const std::u16string& own = control->GetName();
  if (own.size() != name.size()) return false;
  for (std::size_t i = 0; i < own.size(); ++i) {
    auto lower = [](char16_t c) {
      return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    if (lower(own[i]) != lower(name[i])) return false;
  }
  return true;
}

}  // namespace

CFrameWnd::~CFrameWnd() {
  // Destruction order: flags and joins, the carousel timer, the transfers, the rest.
  StopWorkerThreads();
  if (slideTimerStarted_) {
    KillTimer(pages::kSlideTimer);
  }
  TearDownTransfers();
  menu_.reset();
}

void CFrameWnd::Shutdown() {
  BeginShutdown();
  kit::UiDispatcher::Instance().Shutdown();
}

void CFrameWnd::InitWindow() {
  SetIcon(kit::kAppIconResourceId);
  CenterWindow();
  kit::PaintManager& paint = GetPaintManager();
  closeBtn_ = paint.FindControl(u"closebtn");
  minBtn_ = paint.FindControl(u"minbtn");
  titleLabel_ = paint.FindControl(u"uiTitle");
  slide_ = paint.FindControl(u"Slide");
  priceLabel_ = paint.FindControl(u"Price");
  saveDir_ = paint.FindControl(u"SaveDir");
  diskSpace_ = paint.FindControl(u"DiskSpace");
  choiceDir_ = paint.FindControl(u"ChoiceDir");
  loadingTimerStarted_ = SetTimer(pages::kLoadingTimer, 100);
  openedAt_ = MonotonicNow();
  if (auto* loading = paint.Find<kit::LoadingSpinner>(u"Loading")) {
    loading->Start();
  }
  StartWorkerThreads();
  SetTopmost(false);
  ShowWindow(true);
  UpdateFreeSpace();
}

bool CFrameWnd::ConfirmQuit() {
  return kit::MessageBox(this, u"确定退出程序 ？", u"提示", kit::MessageIcon::Question,
                         kit::MessageButtons::YesNo) == kit::MessageResult::Yes;
}

void CFrameWnd::Notify(kit::TNotifyUI& msg) {
  const bool click = msg.type == kit::kNotifyClick;
  if (click && NameIs(msg.sender, u"closebtn")) {
    if (ConfirmQuit()) {
      DestroyWindow();
    }
    return;
  }
  if (click && msg.sender != nullptr && msg.sender == minBtn_) {
    SendMessage(kit::kWmSysCommand, kit::kScMinimize, 0);
    return;
  }
  if (click) {
    OnClick(msg);
  } else if (msg.type == kit::kNotifyTabSelect) {
    OnTabSelect(msg);
  } else if (msg.type == kit::kNotifyItemSelect) {
    OnItemSelect(msg);
  }
}

void CFrameWnd::OnClick(kit::TNotifyUI& msg) {
  kit::Control* sender = msg.sender;
  if (NameIs(sender, u"kfBtn")) {
    OpenServiceMenu(*sender);
  } else if (NameIs(sender, u"ToWxpay")) {
    TaskQueue::Instance().Post([this] {
      BuildOrderDetails();
      ShowPayPage(1);
    });
  } else if (NameIs(sender, u"ToAlipay")) {
    TaskQueue::Instance().Post([this] {
      BuildOrderDetails();
      ShowPayPage(2);
    });
  } else if (NameIs(sender, u"PrevUI")) {
    OnPrevUI();
  } else if (NameIs(sender, u"ToHistory")) {
    OpenOrderHistory();
  } else if (NameIs(sender, u"ToDownload")) {
    OnDownloadClicked();
  } else if (NameIs(sender, u"ChoiceDir")) {
    ChooseSaveFolder();
  } else if (NameIs(sender, u"ToOpenDir")) {
    OnOpenDirClicked();
  }
}

void CFrameWnd::OnItemSelect(kit::TNotifyUI& msg) {
  if (NameIs(msg.sender, u"Version") || NameIs(msg.sender, u"Plugins")) {
    ReadSelection();
  }
}

kit::LResult CFrameWnd::OnSysCommand(kit::WParam wParam, kit::LParam, bool& handled) {
  if (wParam == kit::kScClose) {
    handled = true;
    FlashWindow();
    SetTopmost(false);
    ShowWindow(true);
    BringToFront();
    if (ConfirmQuit()) {
      // The window goes out of sight now; the work it still ends runs behind the scenes.
      ShowWindow(false);
      PostQuit(0);  // the run ends without the window being destroyed first
    }
    return 0;
  }
  if (wParam == kit::kScMaximizeByCaption) {
    handled = true;  // a double click on the caption never maximises
    return 0;
  }
  return 0;
}

kit::LResult CFrameWnd::HandleCustomMessage(std::uint32_t msg, kit::WParam wParam, kit::LParam,
                                            bool& handled) {
  switch (msg) {
    case kit::kWmTimer:
      if (wParam == pages::kLoadingTimer) {
        OnLoadingTimer();
      } else if (wParam == pages::kSlideTimer) {
        OnSlideTimer();
        handled = true;
      } else if (wParam == pages::kProgressTimer) {
        DrainTransferReports();
      }
      break;
    case kit::kWmMenuCommand:
      OnMenuCommand(wParam);
      break;
    case pages::kWmHistoryPay:
      OnHistoryPay(wParam);
      break;
    case pages::kWmHistoryDownload:
      OnHistoryDownload(wParam);
      break;
    default:
      break;
  }
  return 0;
}
