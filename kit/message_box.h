#pragma once
// Message boxes owned by a window. A presenter seam decides how a box is shown: by default a
// real modal dialog; tests install a RecordingPresenter that records each box and answers it.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kit/message_box_request.h"

namespace kit {

class MessageBoxPresenter {
 public:
  virtual ~MessageBoxPresenter() = default;
  // Called on the UI thread; blocks until the box is answered.
  virtual MessageResult Present(const MessageBoxRequest& request) = 0;
};

// Null restores the real dialog.
void SetMessageBoxPresenter(std::shared_ptr<MessageBoxPresenter> presenter);

// Shows a box and waits for the answer. From another thread the box is carried out on the UI
// thread and the caller waits; if the UI thread no longer takes work (its modal run ended) the
// box is not shown and the answer is No (Yes/No) or Ok.
MessageResult MessageBox(const WindowImplBase* owner, std::u16string_view text,
                         std::u16string_view caption, MessageIcon icon = MessageIcon::None,
                         MessageButtons buttons = MessageButtons::Ok,
                         std::u16string_view detail = {});

// Records every box; answers from a script, then the default answer (Ok for OK boxes, the
// configured answer for Yes/No boxes, No unless set). Thread-safe.
class RecordingPresenter : public MessageBoxPresenter {
 public:
  MessageResult Present(const MessageBoxRequest& request) override;
  void QueueAnswer(MessageResult answer);
  void SetDefaultYesNoAnswer(MessageResult answer);
  std::vector<MessageBoxRequest> Boxes() const;
  std::size_t Count() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<MessageBoxRequest> boxes_;
  std::deque<MessageResult> answers_;
  MessageResult defaultYesNo_ = MessageResult::No;
};

}  // namespace kit
