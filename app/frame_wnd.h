#pragma once
// The client's one main window and the hub of the program: built from "ReleaseDlg.xml", it owns
// the run-time state, starts the product-fetch and polling threads, dispatches every control
// notification by control name and every program message by number, runs the loading time-out
// and the carousel, asks before closing, and tears everything down in a fixed order.
#include <memory>
#include <string>

#include "exec/singleton.h"
#include "kit/kit.h"
#include "pages/main_window_base.h"

class CFrameWnd : public pages::MainWindowBase, public Util::Singleton<CFrameWnd> {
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

  // The end of the run, whatever ended it (close button, system close, a worker's WM_CLOSE):
  // called on the UI thread when the modal run has ended, before the task queue stops. Sets
  // closing, cancels every store request in flight (the queue's included) and releases every
  // thread waiting for the UI thread, so the queue's stop and the window's joins end at once.
  void Shutdown();

  // Hands a UTF-8 link from the store to the desktop's opener (web addresses only).
  void OpenLink(const std::string& utf8Link);
  // True when a link may be handed to the desktop: http and https only, since the desktop would
  // open or run anything else (a local program, a file: path).
  static bool IsOpenableLink(std::u16string_view link);
  // The service menu opened last (null before the first click).
  kit::MenuWnd* MenuWindow() const { return menu_.get(); }

 private:
  friend class Util::Singleton<CFrameWnd>;
  CFrameWnd() = default;

  bool ConfirmQuit();
  void OpenServiceMenu(kit::Control& button);
  void OnMenuCommand(kit::WParam wParam);

  std::unique_ptr<kit::MenuWnd> menu_;
};
