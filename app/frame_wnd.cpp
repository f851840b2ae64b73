#include "app/frame_wnd.h"

#include "exec/task_queue.h"
#include "pages/skin_names.h"
#include "platform/text.h"

namespace {

namespace skin = pages::skin;

bool NameIs(const kit::Control* control, std::u16string_view name) {
  return control != nullptr && kit::NamesEqual(control->GetName(), name);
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
  closeBtn_ = paint.FindControl(skin::kCloseButton);
  minBtn_ = paint.FindControl(skin::kMinimiseButton);
  slide_ = paint.FindControl(skin::kSlide);
  priceLabel_ = paint.FindControl(skin::kPrice);
  saveDir_ = paint.FindControl(skin::kSaveDir);
  diskSpace_ = paint.FindControl(skin::kDiskSpace);
  choiceDir_ = paint.FindControl(skin::kChoiceDirButton);
  loadingTimerStarted_ = SetTimer(pages::kLoadingTimer, pages::kLoadingTickMs);
  openedAt_ = MonotonicNow();
  if (auto* loading = paint.Find<kit::LoadingSpinner>(skin::kLoading)) {
    loading->Start();
  }
  StartWorkerThreads();
  SetTopmost(false);
  ShowWindow(true);
  saveFolder_.UpdateFreeSpace();
}

bool CFrameWnd::ConfirmQuit() {
  return kit::MessageBox(this, u"确定退出程序 ？", u"提示", kit::MessageIcon::Question,
                         kit::MessageButtons::YesNo) == kit::MessageResult::Yes;
}

void CFrameWnd::Notify(kit::TNotifyUI& msg) {
  const bool click = msg.type == kit::kNotifyClick;
  if (click && NameIs(msg.sender, skin::kCloseButton)) {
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
  } else if (msg.type == kit::kNotifyItemSelect) {
    OnItemSelect(msg);
  }
}

void CFrameWnd::OnClick(kit::TNotifyUI& msg) {
  kit::Control* sender = msg.sender;
  if (NameIs(sender, skin::kServiceButton)) {
    OpenServiceMenu(*sender);
  } else if (NameIs(sender, skin::kWxpayButton)) {
    TaskQueue::Instance().Post([this] {
      BuildOrderDetails();
      ShowPayPage(pages::Payway::Wxpay);
    });
  } else if (NameIs(sender, skin::kAlipayButton)) {
    TaskQueue::Instance().Post([this] {
      BuildOrderDetails();
      ShowPayPage(pages::Payway::Alipay);
    });
  } else if (NameIs(sender, skin::kPrevButton)) {
    OnPrevUI();
  } else if (NameIs(sender, skin::kHistoryButton)) {
    OpenOrderHistory();
  } else if (NameIs(sender, skin::kDownloadButton)) {
    downloads_.OnDownloadClicked();
  } else if (NameIs(sender, skin::kChoiceDirButton)) {
    saveFolder_.ChooseSaveFolder();
  } else if (NameIs(sender, skin::kOpenDirButton)) {
    downloads_.OnOpenDirClicked();
  }
}

void CFrameWnd::OnItemSelect(kit::TNotifyUI& msg) {
  if (NameIs(msg.sender, skin::kVersion) || NameIs(msg.sender, skin::kPlugins)) {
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
        downloads_.DrainTransferReports();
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
