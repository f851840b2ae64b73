#include "kit/application.h"
#include "kit/ui_thread.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "application_impl.h"
#include "backend.h"
#include "kit/ui_dispatcher.h"
#include "skin_archive.h"
#include "values.h"

namespace kit {
namespace {
detail::Backend* g_backend = nullptr;
}  // namespace

namespace detail {
Application* g_application = nullptr;

Backend* Backend::Get() { return g_backend; }
void Backend::Install(Backend* backend) { g_backend = backend; }
}  // namespace detail

Application* Application::Instance() { return detail::g_application; }

bool Application::SetSkinZip(std::string_view zipBytes) {
  std::shared_ptr<detail::SkinArchive> archive = detail::SkinArchive::Open(zipBytes);
  std::lock_guard lock(impl_->skinMutex);
  impl_->skin = archive;
  // Unique across Application objects too (tests make several), so that nothing read from
  // another application's skin is taken for this one's.
  static std::atomic<std::uint64_t> nextGeneration{1};
  impl_->skinGeneration = nextGeneration++;
  return archive != nullptr;
}

std::uint64_t Application::SkinGeneration() const {
  std::lock_guard lock(impl_->skinMutex);
  return impl_->skinGeneration;
}

bool Application::HasSkin() const {
  std::lock_guard lock(impl_->skinMutex);
  return impl_->skin != nullptr;
}

std::string Application::LoadEmbeddedSkin() {
  detail::Backend* backend = detail::Backend::Get();
  if (!backend) return {};
  return backend->ReadResource(u"ZIPRES", kSkinResourceId).value_or(std::string());
}

std::optional<std::string> Application::ReadSkinFile(std::string_view path) const {
  std::shared_ptr<detail::SkinArchive> skin;
  {
    std::lock_guard lock(impl_->skinMutex);
    skin = impl_->skin;
  }
  if (!skin) return std::nullopt;
  std::string normal(path);
  for (char& c : normal)
    if (c == '\\') c = '/';
  std::string_view rest = normal;
  while (rest.starts_with("./") || rest.starts_with('/'))
    rest.remove_prefix(rest.starts_with('/') ? 1 : 2);
  return skin->Read(std::string(rest));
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
  ExpectUiThread("Application::ProcessEvents");
  if (detail::Backend* backend = detail::Backend::Get()) backend->ProcessEvents();
}

bool Application::IsUiThread() {
  detail::Backend* backend = detail::Backend::Get();
  return backend && backend->IsUiThread();
}

}  // namespace kit
