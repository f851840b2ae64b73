#pragma once
#include <string>
#include <utility>
#include <vector>

#include "kit/control.h"

namespace kit {

// Single-line text box, drawn by the kit. Read-only boxes still allow selecting (drag, double
// click, Ctrl+A) and copying (Ctrl+C) the text unless the mouse is switched off ("mouse"
// attribute); editable boxes take typed text, Backspace and Delete.
class Edit : public Control {
 public:
  Edit();
  std::u16string_view GetClass() const override { return u"Edit"; }
  void SetText(std::u16string text) override;
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return readOnly_; }
  // The selected part as [start, end) character indices; empty when nothing is selected.
  std::pair<int, int> GetSelection() const;
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  void Paint(detail::Painter& painter) override;
  void OnMouse(const detail::MouseInput& input) override;
  bool OnKey(const detail::KeyEvent& key) override;
  bool IsFocusable() const override { return IsMouseEnabled() && IsTabStop(); }
  void OnFocusChanged(bool focused) override;
  bool IsInteractive() const override { return true; }
  int GetCursor() const override;
  AccessRole KindAccessRole() const override { return AccessRole::TextField; }
  std::u16string GetAccessValue() const override { return GetText(); }
  AccessStates GetAccessStates() const override;

 private:
  // Where the text runs: the text area less the box's own small margins.
  Rect TextRect() const;
  int CaretAt(int x) const;  // x in window coordinates
  void MoveCaret(int to, bool extend);
  void ReplaceSelection(std::u16string_view with);
  std::vector<int> Stops() const;
  bool readOnly_ = false;
  int caret_ = 0;
  int anchor_ = 0;
  int scroll_ = 0;  // pixels of text scrolled out on the left
  bool selecting_ = false;
};

}  // namespace kit
