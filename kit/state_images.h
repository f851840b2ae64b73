#pragma once
// The pictures a skin gives a pressable control for its states.
#include <string>
#include <string_view>

namespace kit {

enum class VisualState { Normal, Hot, Pushed, Disabled };

struct StateImages {
  std::u16string normal, hot, pushed, disabled;

  // Takes "normalimage", "hotimage", "pushedimage" or "disabledimage"; false for any other name.
  bool SetAttribute(std::u16string_view name, std::u16string_view value);
  // The picture of `state`: a pushed control without its own picture looks hot, any other state
  // without one looks normal.
  const std::u16string& For(VisualState state) const;
};

}  // namespace kit
