#pragma once
// The window base of every skinned window: built from a layout file of the skin, frameless with
// rounded corners and a drawn shadow, dragged by its caption area. Messages with two integer
// parameters, window timers, modal runs and the notification hooks follow the usual
// desktop-window model so that the program's windows dispatch by control name and message number.
//
// Dispatch order of a message: kWmSysCommand goes to OnSysCommand first; every message then goes
// to HandleCustomMessage unless already handled; unhandled messages get the kit's default
// processing (kWmClose destroys the window, system commands minimise/restore/close).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dialog_builder.h"
#include "kit/notify.h"
#include "kit/paint_manager.h"
#include "kit/types.h"

namespace kit {

namespace detail {
class WindowHost;
struct ModalRun;
class UiInbox;
// Forgets the window before releasing it, so that no late message or tick reaches it.
struct WindowHostDeleter {
  void operator()(WindowHost* host) const;
};
}  // namespace detail

class WindowImplBase {
 public:
  WindowImplBase();
  virtual ~WindowImplBase();
  WindowImplBase(const WindowImplBase&) = delete;
  WindowImplBase& operator=(const WindowImplBase&) = delete;

  // ---- hooks ----
  virtual std::u16string GetWindowClassName() const = 0;
  virtual std::u16string GetSkinFile() = 0;
  // Once, after the layout has been built and attached, before Create returns.
  virtual void InitWindow() {}
  // Every control notification. The default calls OnClick for "click".
  virtual void Notify(TNotifyUI& msg);
  virtual void OnClick(TNotifyUI& msg) {}
  // kWmSysCommand; set `handled` to skip the default processing.
  virtual LResult OnSysCommand(WParam wParam, LParam lParam, bool& handled);
  // Every message (posted, sent, timers) the base does not handle itself.
  virtual LResult HandleCustomMessage(std::uint32_t msg, WParam wParam, LParam lParam,
                                      bool& handled);
  // Last call after the window has been destroyed; the object may delete itself here.
  virtual void OnFinalMessage() {}

  // ---- operations (user interface thread unless noted) ----
  // Builds the layout of GetSkinFile() and creates the (hidden) window owned by `owner`.
  // A missing or invalid layout shows "加载资源文件失败：" + file (caption "Duilib", error icon),
  // calls the fatal-exit handler with 1 (see Application) and returns false.
  bool Create(WindowImplBase* owner, std::u16string_view title);
  // Shows the window and runs until it is destroyed or PostQuit is called; the owner is
  // disabled meanwhile. Returns the PostQuit code, or 0 when the window was destroyed.
  // The object may already be deleted (by OnFinalMessage) when this returns.
  int ShowModal();
  // Ends the modal run of this window without destroying it.
  void PostQuit(int code = 0);
  void ShowWindow(bool show = true);
  // Posts kWmClose: the window is destroyed once the message is handled.
  void Close();
  // Destroys the window now: timers stop, the modal run ends, then OnFinalMessage.
  void DestroyWindow();
  bool IsWindow() const;  // created and not yet destroyed

  // Any thread; messages are delivered in posting order on the UI thread. False once destroyed.
  bool PostMessage(std::uint32_t msg, WParam wParam = 0, LParam lParam = 0);
  // On the UI thread: dispatched at once. From another thread: posted, returns 0.
  LResult SendMessage(std::uint32_t msg, WParam wParam = 0, LParam lParam = 0);

  // Window timers: each tick arrives as kWmTimer with the id in wParam. Starting an id again
  // restarts it. False when the window does not exist.
  bool SetTimer(std::uint32_t id, std::uint32_t periodMs);
  bool KillTimer(std::uint32_t id);

  void CenterWindow();           // on the owner, or on the screen without owner
  bool SetIcon(int resourceId);  // icon resource ":/ICON/<id>"
  void SetTopmost(bool topmost);
  void BringToFront();
  void FlashWindow();
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  bool IsWindowVisible() const;
  bool IsMinimized() const;
  Rect GetWindowRect() const;  // screen coordinates
  Point ClientToScreen(Point point) const;
  std::u16string GetTitle() const;
  // What assistive technology calls the window. Empty (the default): the caption text the window
  // shows, else its title (the title is what other programs find the window by).
  void SetAccessName(std::u16string name) { accessName_ = std::move(name); }
  const std::u16string& GetAccessName() const { return accessName_; }
  // Renders the window as it looks now (shadow included) into a PNG file.
  bool RenderToPng(const std::string& path) const;

  PaintManager& GetPaintManager() { return paintManager_; }
  const PaintManager& GetPaintManager() const { return paintManager_; }
  WindowImplBase* GetOwner() const { return owner_; }

  // ---- kit internals ----
  detail::WindowHost* Host() const { return host_.get(); }
  // False once the object is gone (a box's nested loop may outlive its owner).
  std::weak_ptr<bool> Liveness() const { return alive_; }
  LResult Dispatch(std::uint32_t msg, WParam wParam, LParam lParam);

 protected:
  PaintManager paintManager_;
  // A window whose layout is missing ends the program (the main window); a popup only fails.
  bool fatalWithoutLayout_ = true;
  // Set before Create: a popup window (topmost, no task bar entry, closes when clicked away).
  bool popup_ = false;
  // Builds the window's controls and gives its attributes (size, caption, shadow...). The default
  // builds the layout file GetSkinFile(); a window made in code (a drop-down list) builds its own.
  virtual std::unique_ptr<Control> BuildRoot(DialogBuilder::WindowAttributes& attributes);
  // Moves the window's top-left to `screen`; grows the window by `extra` (the content follows).
  void MoveWindowTo(Point screen);
  // The same, moved inside the work area of the window's monitor as far as needed.
  void MoveWindowInside(Point screen);
  void ResizeClient(Size extra);

 private:
  friend class detail::WindowHost;
  std::unique_ptr<detail::WindowHost, detail::WindowHostDeleter> host_;
  std::shared_ptr<bool> alive_;
  // Set once by Create and read by PostMessage on any thread; cleared inside when destroyed.
  std::shared_ptr<detail::UiInbox> messages_;
  // Windows owned by this one: destroyed with it, as owned windows are on the desktop.
  std::vector<WindowImplBase*> owned_;  // lets a dispatch notice that a hook deleted the object
  WindowImplBase* owner_ = nullptr;
  std::u16string accessName_;
  std::shared_ptr<detail::ModalRun> modal_;
  bool destroyed_ = false;
};

}  // namespace kit
