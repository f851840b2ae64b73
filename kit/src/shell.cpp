/*
 * Opens links and folders with the desktop and asks the user for a folder, either through a
 * replaceable handler or through the backend. Both requests take the same path: copy the installed
 * handler under the lock, call it if there is one, and otherwise run the backend on the UI thread,
 * directly or through UiDispatcher. The recording and scripted classes are handlers that show no
 * interface: they note what they were asked, each under its own mutex.
 */
#include "kit/shell.h"

#include "backend.h"
#include "kit/application.h"
#include "kit/ui_dispatcher.h"
#include "kit/window.h"
#include "shell_target.h"
#include "ui_inbox.h"
#include "window_host.h"

namespace kit {
namespace {

// Guards only the two pointers below and is never held while a handler runs.
std::mutex g_seamMutex;
std::shared_ptr<ShellOpener> g_opener;
std::shared_ptr<FolderBrowser> g_browser;

bool DesktopOpen(detail::ShellTarget kind, const std::u16string& target) {
  detail::Backend* backend = detail::Backend::Get();
  return backend && backend->OpenWithShell(kind, target);
}

std::optional<std::u16string> DialogBrowse(const WindowImplBase* owner, const std::u16string& title,
                                           const std::u16string& start) {
  detail::Backend* backend = detail::Backend::Get();
  if (!backend) return std::nullopt;
  detail::UiInbox::BeforeNestedRun();  // the dialog runs a loop of its own
  // The dialog gets a native owner only while the owner's window exists; otherwise it opens
  // without one.
  return backend->BrowseForFolder(owner && owner->IsWindow() ? &owner->Host()->Native() : nullptr,
                                  title, start);
}

}  // namespace

// Passing null brings back the desktop's own opening.
void SetShellOpener(std::shared_ptr<ShellOpener> opener) {
  std::lock_guard lock(g_seamMutex);
  g_opener = std::move(opener);
}

bool OpenWithShell(std::u16string_view target) {
  // The one rule for every caller and every system; nothing refused reaches an opener.
  const detail::ShellTarget kind = detail::ClassifyShellTarget(target);
  if (kind == detail::ShellTarget::Refused) return false;
  std::shared_ptr<ShellOpener> opener;
  {
    std::lock_guard lock(g_seamMutex);
    // The copy keeps the opener alive during Open even if another thread replaces it, and lets
    // Open call SetShellOpener without a deadlock.
    opener = g_opener;
  }
  const std::u16string copy(target);
  // An installed opener runs on the calling thread; only the backend path moves to the UI thread.
  if (opener) return opener->Open(copy);
  if (Application::IsUiThread()) return DesktopOpen(kind, copy);
  bool ok = false;
  // The lambda writes to locals by reference, so this relies on Invoke returning only after it has
  // run.
  UiDispatcher::Instance().Invoke([&] { ok = DesktopOpen(kind, copy); });
  return ok;
}

bool IsWebLink(std::u16string_view target) {
  // Without a folder test no path can be accepted, so the answer comes from the text alone and the
  // disk is not touched.
  return detail::ClassifyShellTarget(target, nullptr) == detail::ShellTarget::Link;
}

bool RecordingShellOpener::Open(const std::u16string& target) {
  std::lock_guard lock(mutex_);
  opened_.push_back(target);
  return true;
}

std::vector<std::u16string> RecordingShellOpener::Opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void SetFolderBrowser(std::shared_ptr<FolderBrowser> browser) {
  std::lock_guard lock(g_seamMutex);
  g_browser = std::move(browser);
}

std::optional<std::u16string> BrowseForFolder(const WindowImplBase* owner,
                                              std::u16string_view title,
                                              std::u16string_view start) {
  std::shared_ptr<FolderBrowser> browser;
  {
    std::lock_guard lock(g_seamMutex);
    browser = g_browser;
  }
  const std::u16string copy(title);
  const std::u16string from(start);
  if (browser) return browser->Browse(owner, copy, from);
  if (Application::IsUiThread()) return DialogBrowse(owner, copy, from);
  std::optional<std::u16string> answer;
  // A caller on another thread waits here until the dialog has been answered.
  UiDispatcher::Instance().Invoke([&] { answer = DialogBrowse(owner, copy, from); });
  return answer;
}

std::optional<std::u16string> ScriptedFolderBrowser::Browse(const WindowImplBase*,
                                                            const std::u16string& title,
                                                            const std::u16string& start) {
  std::lock_guard lock(mutex_);
  // Title and start are noted under one lock, even when no answer is left, so the same index in
  // both lists belongs to the same call.
  titles_.push_back(title);
  starts_.push_back(start);
  // Running out of answers gives the same result as a queued nullopt: after one queued folder, the
  // second call returns nullopt.
  if (answers_.empty()) return std::nullopt;
  auto answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void ScriptedFolderBrowser::QueueAnswer(std::optional<std::u16string> answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<std::u16string> ScriptedFolderBrowser::Titles() const {
  std::lock_guard lock(mutex_);
  return titles_;
}

std::vector<std::u16string> ScriptedFolderBrowser::Starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

}  // namespace kit
