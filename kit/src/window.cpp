#include "kit/window.h"

#include "backend.h"
#include "kit/application.h"
#include "kit/control.h"
#include "kit/dialog_builder.h"
#include "kit/message_box.h"
#include "kit/ui_dispatcher.h"
#include "kit/ui_thread.h"
#include "open_boxes.h"
#include "popup_rules.h"
#include "values.h"
#include "window_host.h"
#include "work_area.h"

namespace kit {

namespace detail {

struct ModalRun {
  ModalLoop* loop = nullptr;
  int code = 0;
  bool ended = false;
  std::size_t boxDepth = 0;  // the boxes that were up when the run began
};

namespace {

// The run ends: so do the boxes shown inside it (see open_boxes.h).
void EndModalRun(ModalRun& run) {
  run.ended = true;
  OpenBoxes::CloseAbove(run.boxDepth);
  if (run.loop) run.loop->Quit();
}

}  // namespace

void WindowHostDeleter::operator()(WindowHost* host) const {
  if (!host) return;
  host->Forget();
  host->Native().Show(false);
  delete host;  // the native window lets its system object go when no event handler runs
}

}  // namespace detail

WindowImplBase::WindowImplBase() : paintManager_(this), alive_(std::make_shared<bool>(true)) {}

WindowImplBase::~WindowImplBase() {
  *alive_ = false;
  std::vector<WindowImplBase*> owned;
  owned.swap(owned_);
  for (WindowImplBase* window : owned) {
    window->owner_ = nullptr;
    window->DestroyWindow();
  }
  if (owner_ && !destroyed_) std::erase(owner_->owned_, this);
  if (modal_ && modal_->loop) detail::EndModalRun(*modal_);
  // Controls go before the window that hosts them.
  paintManager_.AttachRoot(nullptr);
  paintManager_.SetHost(nullptr);
  host_.reset();
}

void WindowImplBase::Notify(TNotifyUI& msg) {
  if (msg.type == kNotifyClick) OnClick(msg);
}

LResult WindowImplBase::OnSysCommand(WParam, LParam, bool& handled) {
  handled = false;
  return 0;
}

LResult WindowImplBase::HandleCustomMessage(std::uint32_t, WParam, LParam, bool& handled) {
  handled = false;
  return 0;
}

bool WindowImplBase::Create(WindowImplBase* owner, std::u16string_view title) {
  ExpectUiThread("WindowImplBase::Create");
  if (host_) return false;
  DialogBuilder::WindowAttributes attributes;
  std::unique_ptr<Control> root = BuildRoot(attributes);
  if (!root) {
    if (!fatalWithoutLayout_) return false;
    MessageBox(nullptr, u"加载资源文件失败：" + GetSkinFile(), u"Duilib", MessageIcon::Error,
               MessageButtons::Ok);
    if (Application* app = Application::Instance()) app->FatalExit(1);
    return false;
  }
  owner_ = owner;
  destroyed_ = false;
  if (owner_) owner_->owned_.push_back(this);
  detail::WindowHost::Options options;
  options.title = std::u16string(title);
  options.className = GetWindowClassName();
  options.owner = owner_ ? owner_->Host() : nullptr;
  options.popup = popup_;
  host_.reset(new detail::WindowHost(this, attributes, options));
  messages_ = host_->Messages();
  paintManager_.SetHost(host_.get());
  paintManager_.AttachRoot(std::move(root));
  paintManager_.SetClientRect(host_->ClientRect());
  InitWindow();
  return true;
}

std::unique_ptr<Control> WindowImplBase::BuildRoot(DialogBuilder::WindowAttributes& attributes) {
  DialogBuilder builder;
  std::unique_ptr<Control> root = builder.Create(GetSkinFile(), paintManager_);
  attributes = builder.GetWindowAttributes();
  return root;
}

bool WindowImplBase::IsWindow() const { return host_ != nullptr && !destroyed_; }

int WindowImplBase::ShowModal() {
  ExpectUiThread("WindowImplBase::ShowModal");
  if (!IsWindow()) return -1;
  auto run = std::make_shared<detail::ModalRun>();
  run->boxDepth = detail::OpenBoxes::Depth();
  modal_ = run;
  const WindowImplBase* self = this;
  // The owner may be destroyed during the run; its liveness token tells.
  WindowImplBase* owner = owner_ && owner_->IsWindow() ? owner_ : nullptr;
  std::weak_ptr<bool> ownerAlive = owner ? owner->alive_ : std::weak_ptr<bool>();
  const bool ownerWasEnabled = owner && owner->IsWindowEnabled();
  if (owner) {
    owner->EnableWindow(false);
    owner->Host()->LeaveForAnotherWindow();
  }
  ShowWindow(true);
  std::unique_ptr<detail::ModalLoop> loop = detail::Backend::Get()->CreateModalLoop();
  run->loop = loop.get();
  detail::UiInbox::BeforeNestedRun();
  if (!run->ended) loop->Run();
  run->loop = nullptr;
  // From here on `this` may have been deleted by OnFinalMessage: only locals are used.
  if (owner && ownerWasEnabled && !ownerAlive.expired() && *ownerAlive.lock() &&
      owner->IsWindow()) {
    owner->EnableWindow(true);
    owner->Host()->Native().Activate();
    // Back where the user came from: the reader is told where the focus is there (once, whether
    // the system's activation or this comes first).
    owner->Host()->FocusOnArrival(true);
  }
  UiDispatcher::Instance().OnModalRunEnded(self);
  return run->code;
}

void WindowImplBase::PostQuit(int code) {
  if (!modal_) return;
  modal_->code = code;
  detail::EndModalRun(*modal_);
}

void WindowImplBase::ShowWindow(bool show) {
  ExpectUiThread("WindowImplBase::ShowWindow");
  if (!IsWindow()) return;
  // A popup (a menu, a drop-down) takes the keys but not the activation: its owner learns from
  // here that the user went there, and is told of the return when it goes (DestroyWindow).
  if (show && popup_ && owner_ && owner_->IsWindow()) owner_->Host()->LeaveForAnotherWindow();
  host_->Native().Show(show);
  if (show && IsWindow()) host_->FocusOnArrival(false);
}

void WindowImplBase::Close() { PostMessage(kWmClose, 0, 0); }

void WindowImplBase::DestroyWindow() {
  ExpectUiThread("WindowImplBase::DestroyWindow");
  if (!host_ || destroyed_) return;
  destroyed_ = true;
  // Owned windows go first (their OnFinalMessage may delete them: take the list).
  std::vector<WindowImplBase*> owned;
  owned.swap(owned_);
  for (WindowImplBase* window : owned) window->DestroyWindow();
  if (owner_) std::erase(owner_->owned_, this);
  host_->Forget();  // no more posted messages or timer ticks
  host_->Native().Show(false);
  if (popup_ && owner_ && owner_->IsWindow()) owner_->Host()->FocusOnArrival(true);
  if (modal_) detail::EndModalRun(*modal_);
  paintManager_.AttachRoot(nullptr);
  paintManager_.SetHost(nullptr);
  host_.reset();
  OnFinalMessage();  // may delete this object
}

bool WindowImplBase::PostMessage(std::uint32_t msg, WParam wParam, LParam lParam) {
  if (!messages_) return false;
  // The host closes the inbox on the UI thread before this object or its host goes, and closed
  // work never runs, so the window is alive whenever a posted message is dispatched.
  return messages_->Push([this, msg, wParam, lParam](bool run) {
    if (run) Dispatch(msg, wParam, lParam);
  });
}

LResult WindowImplBase::SendMessage(std::uint32_t msg, WParam wParam, LParam lParam) {
  if (!Application::IsUiThread()) {
    PostMessage(msg, wParam, lParam);
    return 0;
  }
  return Dispatch(msg, wParam, lParam);
}

LResult WindowImplBase::Dispatch(std::uint32_t msg, WParam wParam, LParam lParam) {
  ExpectUiThread("WindowImplBase::Dispatch");
  if (!IsWindow()) return 0;
  std::weak_ptr<bool> alive = alive_;
  auto gone = [&] { return alive.expired() || !*alive.lock() || !IsWindow(); };
  bool handled = false;
  LResult result = 0;
  if (msg == kWmSysCommand) {
    result = OnSysCommand(wParam, lParam, handled);
    if (handled || gone()) return result;
  }
  handled = false;
  result = HandleCustomMessage(msg, wParam, lParam, handled);
  if (handled || gone()) return result;
  // The kit's own processing.
  if (msg == kWmClose) {
    DestroyWindow();
    return 0;
  }
  if (msg == kWmSysCommand) {
    switch (wParam & 0xFFF0) {
      case kScMinimize:
        host_->Native().Minimize();
        break;
      case kScRestore:
        host_->Native().Restore();
        break;
      case kScClose:
        PostMessage(kWmClose, 0, 0);
        break;
      default:
        break;  // skinned windows keep their size: no maximising
    }
  }
  return 0;
}

bool WindowImplBase::SetTimer(std::uint32_t id, std::uint32_t periodMs) {
  ExpectUiThread("WindowImplBase::SetTimer");
  return IsWindow() && host_->Native().SetTimer(id, periodMs);
}

bool WindowImplBase::KillTimer(std::uint32_t id) {
  ExpectUiThread("WindowImplBase::KillTimer");
  return IsWindow() && host_->Native().KillTimer(id);
}

void WindowImplBase::CenterWindow() {
  if (!IsWindow()) return;
  detail::NativeWindow& native = host_->Native();
  // On a shown owner, inside the work area of the owner's screen; else on the work area of the
  // screen the window is on, or of the primary screen for a window not shown yet (where it
  // opens). Inside the work area either way, so that a window larger than the screen keeps its
  // caption on it. An owned window's own screen is not asked: made at the origin, it may be on
  // another one.
  const detail::NativeWindow* owner =
      owner_ && owner_->IsWindow() ? &owner_->Host()->Native() : nullptr;
  const bool onOwner = owner && owner->IsVisible();
  const Rect work = onOwner              ? detail::WorkAreaAround(owner->FrameRect())
                    : native.IsVisible() ? detail::WorkAreaAround(native.FrameRect())
                                         : detail::PrimaryWorkArea();
  const Rect around = onOwner ? owner->FrameRect() : work;
  if (around.IsEmpty()) return;
  const Rect frame = native.FrameRect();
  const Size size{frame.Width(), frame.Height()};
  const Rect placed = detail::CenterInside(size, around, work.IsEmpty() ? around : work);
  native.MoveTo(Point{placed.left, placed.top});
}

bool WindowImplBase::SetIcon(int resourceId) {
  return IsWindow() && host_->Native().SetIcon(resourceId);
}

void WindowImplBase::SetTopmost(bool topmost) {
  if (IsWindow()) host_->Native().SetTopmost(topmost);
}

void WindowImplBase::BringToFront() {
  if (IsWindow()) host_->Native().BringToFront();
}

void WindowImplBase::FlashWindow() {
  if (IsWindow()) host_->Native().Flash();
}

void WindowImplBase::EnableWindow(bool enable) {
  if (IsWindow()) host_->Native().SetEnabled(enable);
}

bool WindowImplBase::IsWindowEnabled() const { return IsWindow() && host_->Native().IsEnabled(); }
bool WindowImplBase::IsWindowVisible() const { return IsWindow() && host_->Native().IsVisible(); }
bool WindowImplBase::IsMinimized() const { return IsWindow() && host_->Native().IsMinimized(); }

Rect WindowImplBase::GetWindowRect() const {
  return IsWindow() ? host_->Native().FrameRect() : Rect{};
}

Point WindowImplBase::ClientToScreen(Point point) const {
  return IsWindow() ? host_->ClientToScreen(point) : point;
}

bool WindowImplBase::RenderToPng(const std::string& path) const {
  return IsWindow() && host_->Native().RenderToPng(path);
}

std::u16string WindowImplBase::GetTitle() const {
  return IsWindow() ? host_->Native().Title() : std::u16string();
}

void WindowImplBase::MoveWindowTo(Point screen) {
  if (IsWindow()) host_->Native().MoveTo(screen);
}

void WindowImplBase::MoveWindowInside(Point screen) {
  if (!IsWindow()) return;
  detail::NativeWindow& native = host_->Native();
  const Rect frame = native.FrameRect();
  const Rect wanted{screen.x, screen.y, screen.x + frame.Width(), screen.y + frame.Height()};
  // The screen of the point it is asked to go to, not of where it is now.
  const Rect work = detail::WorkAreaAt(screen);
  const Rect placed = work.IsEmpty() ? wanted : detail::MoveInside(wanted, work);
  native.MoveTo(Point{placed.left, placed.top});
}

void WindowImplBase::ResizeClient(Size extra) {
  if (!IsWindow() || (extra.cx == 0 && extra.cy == 0)) return;
  const Size now = host_->ClientSize();
  host_->ResizeClient(Size{now.cx + extra.cx, now.cy + extra.cy});
  paintManager_.SetClientRect(host_->ClientRect());
}

}  // namespace kit
