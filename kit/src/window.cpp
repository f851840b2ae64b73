#include "kit/window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>

#include <QWindow>
#include "control_widget.h"

#include "kit/application.h"
#include "kit/control.h"
#include "kit/dialog_builder.h"
#include "kit/message_box.h"
#include "kit/ui_dispatcher.h"
#include "values.h"
#include "window_host.h"

namespace kit {

namespace detail {

struct ModalRun {
  QEventLoop* loop = nullptr;
  int code = 0;
  bool ended = false;
};

void WindowHostDeleter::operator()(WindowHost* host) const {
  if (!host) return;
  host->Forget();
  host->hide();
  host->deleteLater();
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
  if (modal_ && modal_->loop) {
    modal_->ended = true;
    modal_->loop->quit();
  }
  // Controls go before the widget that hosts them.
  paintManager_.AttachRoot(nullptr);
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
  if (host_) return false;
  const std::u16string skinFile = GetSkinFile();
  DialogBuilder builder;
  std::unique_ptr<Control> root = builder.Create(skinFile, paintManager_);
  if (!root) {
    if (!fatalWithoutLayout_) return false;
    MessageBox(nullptr, u"加载资源文件失败：" + skinFile, u"Duilib", MessageIcon::Error,
               MessageButtons::Ok);
    if (Application* app = Application::Instance()) app->FatalExit(1);
    return false;
  }
  owner_ = owner;
  destroyed_ = false;
  if (owner_) owner_->owned_.push_back(this);
  host_.reset(new detail::WindowHost(this, builder.GetWindowAttributes()));
  messages_ = host_->Messages();
  host_->setWindowTitle(detail::ToQt(title));
  host_->setObjectName(detail::ToQt(GetWindowClassName()));
  if (owner && owner->Host()) {
    host_->winId();
    owner->Host()->winId();
    if (host_->windowHandle() && owner->Host()->windowHandle())
      host_->windowHandle()->setTransientParent(owner->Host()->windowHandle());
  }
  paintManager_.SetHost(static_cast<QWidget*>(host_.get()));
  paintManager_.AttachRoot(std::move(root));
  paintManager_.SetClientRect(host_->ClientRect());
  RoundRootCorners();
  InitWindow();
  return true;
}

void WindowImplBase::RoundRootCorners() {
  // The content's own backgrounds are cut to the rounded corners of the window.
  const Size round = host_->Attributes().roundCorner;
  Control* root = paintManager_.GetRoot();
  if (!root || !root->Widget() || (round.cx <= 0 && round.cy <= 0)) return;
  auto* widget = static_cast<QWidget*>(root->Widget());
  QPainterPath path;
  path.addRoundedRect(QRectF(widget->rect()), round.cx, round.cy);
  widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

bool WindowImplBase::IsWindow() const { return host_ != nullptr && !destroyed_; }

int WindowImplBase::ShowModal() {
  if (!IsWindow()) return -1;
  auto run = std::make_shared<detail::ModalRun>();
  modal_ = run;
  const WindowImplBase* self = this;
  QPointer<QWidget> ownerHost = owner_ && owner_->Host() ? owner_->Host() : nullptr;
  const bool ownerWasEnabled = ownerHost && ownerHost->isEnabled();
  if (ownerHost) ownerHost->setEnabled(false);
  ShowWindow(true);
  QEventLoop loop;
  run->loop = &loop;
  detail::UiInbox::BeforeNestedRun();
  if (!run->ended) loop.exec();
  run->loop = nullptr;
  // From here on `this` may have been deleted by OnFinalMessage: only locals are used.
  if (ownerHost && ownerWasEnabled) {
    ownerHost->setEnabled(true);
    ownerHost->activateWindow();
  }
  UiDispatcher::Instance().OnModalRunEnded(self);
  return run->code;
}

void WindowImplBase::PostQuit(int code) {
  if (!modal_) return;
  modal_->code = code;
  modal_->ended = true;
  if (modal_->loop) modal_->loop->quit();
}

void WindowImplBase::ShowWindow(bool show) {
  if (!IsWindow()) return;
  if (show) {
    host_->show();
    host_->raise();
    host_->activateWindow();
  } else {
    host_->hide();
  }
}

void WindowImplBase::Close() { PostMessage(kWmClose, 0, 0); }

void WindowImplBase::DestroyWindow() {
  if (!host_ || destroyed_) return;
  destroyed_ = true;
  // Owned windows go first (their OnFinalMessage may delete them: take the list).
  std::vector<WindowImplBase*> owned;
  owned.swap(owned_);
  for (WindowImplBase* window : owned) window->DestroyWindow();
  if (owner_) std::erase(owner_->owned_, this);
  host_->Forget();  // no more posted messages or timer ticks
  host_->hide();
  if (modal_) {
    modal_->ended = true;
    if (modal_->loop) modal_->loop->quit();
  }
  paintManager_.AttachRoot(nullptr);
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
        host_->showMinimized();
        break;
      case kScRestore:
        host_->showNormal();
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
  return IsWindow() && host_->SetTimer(id, periodMs);
}

bool WindowImplBase::KillTimer(std::uint32_t id) { return IsWindow() && host_->KillTimer(id); }

void WindowImplBase::CenterWindow() {
  if (!IsWindow()) return;
  QRect area;
  if (owner_ && owner_->Host() && owner_->Host()->isVisible()) {
    area = owner_->Host()->frameGeometry();
  } else if (QScreen* screen =
                 host_->screen() ? host_->screen() : QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  host_->move(area.center() - QPoint(host_->width() / 2, host_->height() / 2));
}

bool WindowImplBase::SetIcon(int resourceId) {
  if (!IsWindow()) return false;
  const QString path = QStringLiteral(":/ICON/%1").arg(resourceId);
  if (!QFile::exists(path)) return false;
  QIcon icon(path);
  if (icon.isNull()) return false;
  host_->setWindowIcon(icon);
  // Windows and message boxes created later without an owner carry the program's icon too.
  if (QGuiApplication::windowIcon().isNull()) QGuiApplication::setWindowIcon(icon);
  return true;
}

void WindowImplBase::SetTopmost(bool topmost) {
  if (!IsWindow()) return;
  const bool now = host_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (now == topmost) return;
  const bool visible = host_->isVisible();
  host_->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  if (visible) host_->show();
}

void WindowImplBase::BringToFront() {
  if (!IsWindow()) return;
  if (host_->isMinimized()) host_->showNormal();
  host_->show();
  host_->raise();
  host_->activateWindow();
}

void WindowImplBase::FlashWindow() {
  if (IsWindow()) QApplication::alert(host_.get(), 1000);
}

void WindowImplBase::EnableWindow(bool enable) {
  if (IsWindow()) host_->setEnabled(enable);
}

bool WindowImplBase::IsWindowEnabled() const { return IsWindow() && host_->isEnabled(); }
bool WindowImplBase::IsWindowVisible() const { return IsWindow() && host_->isVisible(); }
bool WindowImplBase::IsMinimized() const { return IsWindow() && host_->isMinimized(); }

Rect WindowImplBase::GetWindowRect() const {
  if (!IsWindow()) return {};
  QRect g = host_->frameGeometry();
  return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

Point WindowImplBase::ClientToScreen(Point point) const {
  if (!IsWindow()) return point;
  QPoint p = host_->mapToGlobal(QPoint(point.x, point.y));
  return Point{p.x(), p.y()};
}

bool WindowImplBase::RenderToPng(const std::string& path) const {
  if (!IsWindow()) return false;
  QCoreApplication::sendPostedEvents();
  return host_->grab().save(QString::fromStdString(path), "PNG");
}

std::u16string WindowImplBase::GetTitle() const {
  return IsWindow() ? detail::FromQt(host_->windowTitle()) : std::u16string();
}

}  // namespace kit
