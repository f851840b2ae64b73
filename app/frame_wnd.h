#pragma once
// The client's one main window and the hub of the program: built from "ReleaseDlg.xml", it owns
// the run-time state (State(): the product document, the current order, the polling flags) and
// its pages, starts the product-fetch and polling threads, dispatches every control notification
// by control name and every program message by number to the page that acts on it, asks before
// closing, and tears everything down in a fixed order. It owns the executors' lifetimes: the
// thread pool starts with it and is released by its teardown.
//
// Threads: the kit calls every hook on the UI thread. The pages say which of their methods run
// on the product-fetch thread, the polling thread, the task-queue worker and the pool workers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "exec/singleton.h"
#include "kit/kit.h"
#include "pages/download_page.h"
#include "pages/frame_state.h"
#include "pages/kit_window_host.h"
#include "pages/loading_page.h"
#include "pages/order_history.h"
#include "pages/order_view.h"
#include "pages/payment_page.h"
#include "pages/product_page.h"
#include "pages/save_folder_panel.h"
#include "store/cancel_token.h"
#include "store/request.h"

class CFrameWnd : public kit::WindowImplBase, public Util::Singleton<CFrameWnd> {
 public:
  ~CFrameWnd() override;

  std::u16string GetWindowClassName() const override { return u"BrowserDlg"; }
  std::u16string GetSkinFile() override { return u"ReleaseDlg.xml"; }
  void InitWindow() override;
  void Notify(kit::TNotifyUI& msg) override;
  void OnClick(kit::TNotifyUI& msg) override;
  void OnItemSelect(kit::TNotifyUI& msg);
  kit::LResult OnSysCommand(kit::WParam wParam, kit::LParam lParam, bool& handled) override;
  kit::LResult HandleCustomMessage(std::uint32_t msg, kit::WParam wParam, kit::LParam lParam,
                                   bool& handled) override;
  // The window is gone: the controls the pages kept die with its control tree.
  void OnFinalMessage() override;

  // The end of the run, whatever ended it (close button, system close, a worker's WM_CLOSE):
  // called on the UI thread when the modal run has ended, before the task queue stops. Sets
  // closing, cancels every store request in flight (the queue's included) and releases every
  // thread waiting for the UI thread, so the queue's stop and the window's joins end at once.
  void Shutdown();

  pages::FrameState& State() { return state_; }
  const store::RequestFrame& RequestFrame() const { return requestFrame_; }

  // ---- the pages ----
  pages::ProductPage& Product() { return product_; }
  pages::PaymentPage& Payment() { return payment_; }
  pages::OrderHistory& History() { return history_; }
  pages::DownloadPage& Downloads() { return downloads_; }
  std::int32_t FileCount() const { return downloads_.FileCount(); }
  std::int32_t FinishedCount() const { return downloads_.FinishedCount(); }
  void UpdateFreeSpace() { saveFolder_.UpdateFreeSpace(); }

  // A later start of the program asked to be shown this copy (UI thread): the window restored
  // and brought to the front, the order history window above it when it is open.
  void ShowToUser();

  // Opens the order history window owned by this window and runs it modally (UI thread).
  void OpenOrderHistory();
  // The order history window while its modal run lasts, else null.
  kit::WindowImplBase* HistoryWindow() const { return historyWindow_; }

  // Hands a UTF-8 link from the store to the desktop's opener (web addresses only).
  void OpenLink(const std::string& utf8Link);
  // The service menu opened last (null before the first click).
  kit::MenuWnd* MenuWindow() const { return menu_.get(); }

  // ---- seams for tests and the demo ----
  // The pause between two status requests (1500 ms in the program).
  void SetPollInterval(std::chrono::milliseconds interval) { payment_.SetPollInterval(interval); }
  // Ends the process after the all-files-downloaded box (std::_Exit in the program).
  void SetProcessExit(std::function<void(int)> exitProcess) {
    downloads_.SetProcessExit(std::move(exitProcess));
  }
  // Monotonic clock in nanoseconds for the loading time-out.
  void SetMonotonicClock(std::function<std::int64_t()> clock) {
    loading_.SetMonotonicClock(std::move(clock));
  }

 private:
  friend class Util::Singleton<CFrameWnd>;
  // Starts the thread pool and prepares the store's request frame.
  CFrameWnd();

  bool ConfirmQuit();
  void OnPrevUI();
  void OpenServiceMenu(kit::Control& button);
  void OnMenuCommand(kit::WParam wParam);
  // Sets the closing flags, cancels every store request in flight and wakes the polling pause;
  // joins nothing. Any thread; calling it again does nothing new.
  void BeginShutdown();
  // The teardown of the transfers: stopped (running ones reported as stopped), the pool
  // released once every task has returned, then the transfers released.
  void TearDownTransfers();

  pages::FrameState state_;
  store::RequestFrame requestFrame_;
  store::CancelToken cancel_;
  // Kept by InitWindow for the window's own notifications.
  kit::Control* closeBtn_ = nullptr;
  kit::Control* minBtn_ = nullptr;

  pages::KitWindowHost host_{*this, [this] { OpenOrderHistory(); }};
  pages::PageContext context_{host_, state_, requestFrame_, cancel_};
  pages::LoadingPage loading_{host_};
  pages::ProductPage product_{context_};
  pages::DownloadPage downloads_;
  pages::SaveFolderPanel saveFolder_{host_};
  pages::PaymentPage payment_{context_, downloads_};
  pages::OrderHistory history_;

  std::unique_ptr<kit::MenuWnd> menu_;
  COrderView* historyWindow_ = nullptr;
};
