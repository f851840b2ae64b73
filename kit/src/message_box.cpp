/*
 * Shows a message box and returns the user's answer, from the UI thread or another one. MessageBox
 * packs its arguments into a request and has it presented on the UI thread, by the installed
 * presenter or, without one, by the backend's system box. RecordingPresenter is a presenter that
 * shows nothing: it notes the requests and replies from a queue.
 */
#include "kit/message_box.h"

#include "backend.h"
#include "kit/application.h"
#include "kit/ui_dispatcher.h"
#include "kit/window.h"
#include "ui_inbox.h"
#include "window_host.h"

namespace kit {
namespace {

std::mutex g_presenterMutex;
std::shared_ptr<MessageBoxPresenter> g_presenter;

// The answer when no box could be shown: a yes/no question nobody saw counts as No.
MessageResult Fallback(MessageButtons buttons) {
  return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
}

MessageResult ShowSystemBox(const MessageBoxRequest& request) {
  detail::Backend* backend = detail::Backend::Get();
  if (!backend) return Fallback(request.buttons);
  detail::NativeWindow* owner =
      request.owner && request.owner->IsWindow() ? &request.owner->Host()->Native() : nullptr;
  detail::UiInbox::BeforeNestedRun();  // the box runs a loop of its own
  return backend->ShowMessageBox(request, owner);
}

MessageResult PresentOnUiThread(const MessageBoxRequest& request) {
  std::shared_ptr<MessageBoxPresenter> presenter;
  {
    std::lock_guard lock(g_presenterMutex);
    // Copied under the lock but used outside it: a box can stay up for long, and
    // SetMessageBoxPresenter must not wait for it. The copy also keeps the presenter alive if it
    // is replaced meanwhile.
    presenter = g_presenter;
  }
  // The owner knows the user went to the box, and tells its focus again once the box is gone
  // (the system may hand the activation back without a word to the window).
  WindowImplBase* owner = const_cast<WindowImplBase*>(request.owner);
  std::weak_ptr<bool> ownerAlive;
  if (owner && owner->IsWindow()) {
    ownerAlive = owner->Liveness();
    owner->Host()->LeaveForAnotherWindow();
  }
  const MessageResult answer = presenter ? presenter->Present(request) : ShowSystemBox(request);
  // The owner may be destroyed while the box is up, so the pointer is followed only after its
  // liveness flag proves to exist and be true. An owner without a window beforehand left
  // ownerAlive empty, which counts as expired.
  if (owner && !ownerAlive.expired() && *ownerAlive.lock() && owner->IsWindow())
    owner->Host()->FocusOnArrival(true);
  return answer;
}

}  // namespace

void SetMessageBoxPresenter(std::shared_ptr<MessageBoxPresenter> presenter) {
  std::lock_guard lock(g_presenterMutex);
  g_presenter = std::move(presenter);
}

MessageResult MessageBox(const WindowImplBase* owner, std::u16string_view text,
                         std::u16string_view caption, MessageIcon icon, MessageButtons buttons,
                         std::u16string_view detail) {
  MessageBoxRequest request{owner,   std::u16string(text),  std::u16string(caption), icon,
                            buttons, std::u16string(detail)};
  if (Application::IsUiThread()) return PresentOnUiThread(request);
  MessageResult result = Fallback(buttons);
  // The lambda writes to locals of this call, so it relies on Invoke returning only once it has
  // run.
  if (!UiDispatcher::Instance().Invoke([&] { result = PresentOnUiThread(request); }))
    return Fallback(buttons);
  return result;
}

// Queued answers go first, oldest first, whatever the buttons are; the defaults apply once the
// queue is empty.
MessageResult RecordingPresenter::Present(const MessageBoxRequest& request) {
  std::lock_guard lock(mutex_);
  boxes_.push_back(request);
  if (!answers_.empty()) {
    MessageResult answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return request.buttons == MessageButtons::YesNo ? defaultYesNo_ : MessageResult::Ok;
}

void RecordingPresenter::QueueAnswer(MessageResult answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

void RecordingPresenter::SetDefaultYesNoAnswer(MessageResult answer) {
  std::lock_guard lock(mutex_);
  defaultYesNo_ = answer;
}

std::vector<MessageBoxRequest> RecordingPresenter::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::size_t RecordingPresenter::Count() const {
  std::lock_guard lock(mutex_);
  return boxes_.size();
}

// Forgets the recorded boxes and the queued answers but keeps the default yes/no answer.
void RecordingPresenter::Clear() {
  std::lock_guard lock(mutex_);
  boxes_.clear();
  answers_.clear();
}

}  // namespace kit
