#include "app/frame_wnd.h"

#include <stdexcept>

#include "exec/task_queue.h"
#include "exec/thread_pool.h"
#include "pages/client_values.h"
#include "pages/skin_names.h"
#include "platform/os.h"
#include "platform/text.h"
#include "store/settings.h"
#include "store/user_agent.h"

namespace {

namespace skin = pages::skin;

bool NameIs(const kit::Control* control, std::u16string_view name) {
  return control != nullptr && kit::NamesEqual(control->GetName(), name);
}

// Hands a transfer to a worker of the pool; false once the pool is being torn down.
bool RunTransfer(std::function<void()> task) {
  try {
    // The list's tasks each hold their worker while they transfer one file after another, and it
    // hands out as many as the pool's largest size. The pool grows only when a commit finds no
    // idle worker, which a burst of commits never does: half of the tasks would wait in the queue
    // until the others ended, and the list would run at half its width (on an order of small
    // files, where each file is a round trip, at half its speed). So the pool takes its full size
    // once transfers begin; until then it keeps its 16.
    ThreadPool& pool = ThreadPool::Instance();
    if (pool.ThreadCount() < ThreadPool::kMaxThreads) {
      pool.AddThreads(static_cast<std::int32_t>(ThreadPool::kMaxThreads - pool.ThreadCount()));
    }
    // The future is dropped: each transfer reports through its set.
    pool.Commit([task = std::move(task)] {
      // Transfers are bulk work: the UI thread gets the processor first on a busy machine.
      platform::LowerCurrentThreadPriority();
      task();
    });
    return true;
  } catch (const std::runtime_error&) {
    return false;  // the pool is being torn down: the window is closing
  }
}

void PostToTaskQueue(std::function<void()> task) { TaskQueue::Instance().Post(std::move(task)); }

}  // namespace

CFrameWnd::CFrameWnd()
    : downloads_(context_, &RunTransfer),
      history_(context_, payment_, downloads_, &PostToTaskQueue) {
  // The pool's first Instance() starts its 16 workers before any download can be started.
  ThreadPool::Instance();
  const store::StoreSettings settings = store::LoadStoreSettings();
  requestFrame_.baseUrl = settings.baseUrl;
  requestFrame_.caFile = settings.caFile;
  requestFrame_.userAgent = store::UserAgentForRequests(store::BuildUserAgent());
  requestFrame_.channel = pages::Client().channel;
}

CFrameWnd::~CFrameWnd() {
  // Destruction order: flags and joins, the carousel timer, the transfers, the rest.
  BeginShutdown();
  payment_.JoinPolling();
  product_.JoinFetch();
  product_.StopSlides();
  TearDownTransfers();
  menu_.reset();
}

void CFrameWnd::BeginShutdown() {
  state_.pollingSuspended = 1;
  state_.closing = 1;
  // A request in flight is cancelled instead of being waited for: nothing is done with a reply
  // once closing is set, and an unreachable or silent store would otherwise hold the joins (and
  // the queue's stop) for minutes or for ever. Every request of the window takes this token.
  cancel_.Cancel();
  product_.AbandonFetch();
  payment_.WakePolling();
}

void CFrameWnd::TearDownTransfers() {
  downloads_.StopTransfers();
  if (ThreadPool::Exists()) {
    ThreadPool::Release();
  }
  downloads_.ReleaseTransfers();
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
  loading_.SetOnGivenUp([this] { product_.AbandonFetch(); });
  loading_.Start();
  payment_.StartPolling();
  product_.StartFetch();
  SetTopmost(false);
  ShowWindow(true);
  saveFolder_.UpdateFreeSpace();
  downloads_.InitSpeedLimit();
}

void CFrameWnd::OnFinalMessage() {
  closeBtn_ = minBtn_ = nullptr;
  downloads_.ForgetRows();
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
      payment_.BuildOrderDetails();
      payment_.ShowPayPage(pages::Payway::Wxpay);
    });
  } else if (NameIs(sender, skin::kAlipayButton)) {
    TaskQueue::Instance().Post([this] {
      payment_.BuildOrderDetails();
      payment_.ShowPayPage(pages::Payway::Alipay);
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

void CFrameWnd::OnPrevUI() {
  product_.ReadSelection();
  payment_.LeaveToProductPage();
}

void CFrameWnd::OnItemSelect(kit::TNotifyUI& msg) {
  if (NameIs(msg.sender, skin::kVersion) || NameIs(msg.sender, skin::kPlugins)) {
    product_.ReadSelection();
  } else if (NameIs(msg.sender, skin::kSpeedLimit)) {
    downloads_.OnSpeedLimitSelected();
  }
}

void CFrameWnd::ShowToUser() {
  kit::ExpectUiThread("CFrameWnd::ShowToUser");
  if (!IsWindow()) return;
  if (IsMinimized()) SendMessage(kit::kWmSysCommand, kit::kScRestore, 0);
  BringToFront();
  if (historyWindow_ != nullptr && historyWindow_->IsWindow()) historyWindow_->BringToFront();
}

void CFrameWnd::OpenOrderHistory() {
  // The kit's window model: the object deletes itself after its window is gone.
  auto* view = new COrderView(*this, state_, [this](const COrderView* gone) {
    if (historyWindow_ == gone) historyWindow_ = nullptr;
  });
  if (!view->Create(this, u"create")) {
    delete view;
    return;
  }
  view->CenterWindow();
  historyWindow_ = view;
  view->ShowModal();  // the view has deleted itself when this returns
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
        loading_.OnLoadingTimer();
      } else if (wParam == pages::kSlideTimer) {
        product_.OnSlideTimer();
        handled = true;
      } else if (wParam == pages::kProgressTimer) {
        downloads_.DrainTransferReports();
      }
      break;
    case kit::kWmMenuCommand:
      OnMenuCommand(wParam);
      break;
    case pages::kWmHistoryPay:
      history_.OnHistoryPay(wParam);
      break;
    case pages::kWmHistoryDownload:
      history_.OnHistoryDownload(wParam);
      break;
    default:
      break;
  }
  return 0;
}
