#include "kit/application.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QThread>

#include <cstdlib>
#include <mutex>

#include "kit/ui_dispatcher.h"
#include "skin_archive.h"
#include "values.h"

namespace kit {
namespace {
Application* g_instance = nullptr;
}

struct Application::Impl {
  explicit Impl(int& argc, char** argv) : app(argc, argv) {}
  QApplication app;
  std::unique_ptr<UiDispatcher> dispatcher;
  mutable std::mutex skinMutex;
  std::shared_ptr<detail::SkinArchive> skin;
  std::function<void(int)> fatalExit;
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {
  g_instance = this;
  QApplication::setQuitOnLastWindowClosed(false);
  // The layouts name the usual Windows faces; map them to the installed CJK face.
  const QStringList cjk{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                        QStringLiteral("DejaVu Sans")};
  for (const QString& face : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                              QStringLiteral("宋体"), QStringLiteral("SimSun")}) {
    QFont::insertSubstitutions(face, cjk);
  }
  UiDispatcher::Instance().Restart();
}

Application::~Application() {
  UiDispatcher::Instance().Shutdown();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  g_instance = nullptr;
}

Application* Application::Instance() { return g_instance; }

bool Application::SetSkinZip(std::string_view zipBytes) {
  std::shared_ptr<detail::SkinArchive> archive = detail::SkinArchive::Open(zipBytes);
  std::lock_guard lock(impl_->skinMutex);
  impl_->skin = archive;
  return archive != nullptr;
}

bool Application::HasSkin() const {
  std::lock_guard lock(impl_->skinMutex);
  return impl_->skin != nullptr;
}

std::string Application::LoadEmbeddedSkin() {
  QFile file(QStringLiteral(":/ZIPRES/%1").arg(131));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string> Application::ReadSkinFile(std::string_view path) const {
  std::shared_ptr<detail::SkinArchive> skin;
  {
    std::lock_guard lock(impl_->skinMutex);
    skin = impl_->skin;
  }
  if (!skin) return std::nullopt;
  QString q = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
  return skin->Read(detail::NormalizeSkinPath(detail::FromQt(q)));
}

void Application::SetFatalExitHandler(std::function<void(int)> handler) {
  impl_->fatalExit = std::move(handler);
}

void Application::FatalExit(int code) {
  if (impl_->fatalExit) {
    impl_->fatalExit(code);
    return;
  }
  // The process ends without unwinding to the Application's owner: release what the kit holds
  // on the UI thread first, so that nothing is left behind half-owned.
  UiDispatcher::Instance().Shutdown();
  std::exit(code);
}

void Application::ProcessEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool Application::IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace kit
