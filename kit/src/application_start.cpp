// Starting and ending the Application: the one place that binds the kit to the backend this
// build links (CreatePlatformBackend).
#include "application_impl.h"
#include "backend.h"
#include "kit/application.h"
#include "kit/ui_dispatcher.h"
#include "kit/ui_thread.h"

namespace kit {

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
  impl_->backend = detail::CreatePlatformBackend(argc, argv);
  detail::Backend::Install(impl_->backend.get());
  detail::g_application = this;
  detail::BindUiThread();
  UiDispatcher::Instance().Restart();
}

Application::~Application() {
  UiDispatcher::Instance().Shutdown();
  detail::g_application = nullptr;
  detail::UnbindUiThread();
  impl_->backend.reset();
  detail::Backend::Install(nullptr);
}

}  // namespace kit
