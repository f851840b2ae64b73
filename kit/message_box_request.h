#pragma once
// What a message box shows and what it answers: plain values, shared by the kit's box code and
// the backends that show the system's own box.
#include <string>

namespace kit {

class WindowImplBase;

enum class MessageIcon { None, Error, Question, Information, Warning };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No };

struct MessageBoxRequest {
  const WindowImplBase* owner = nullptr;
  std::u16string text;
  std::u16string caption;
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
  // A second paragraph under the text (what confirming does); empty for none. Kept apart from
  // the text, which stays as the caller words it.
  std::u16string detail;
};

}  // namespace kit
