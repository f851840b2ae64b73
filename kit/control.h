#pragma once
// The base of every control: name, text, visibility, enabling, tag, position within the window,
// the skin attributes every control understands, and painting of background/foreground images.
// Controls belong to their window's paint manager and to the user interface thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/accessible.h"
#include "kit/types.h"

namespace kit {

class Container;
class PaintManager;

namespace detail {
class Painter;
struct KeyEvent;
enum class MouseAction { Enter, Leave, Move, Press, Release, DoubleClick, Wheel };
struct MouseInput {
  MouseAction action = MouseAction::Enter;
  Point pos;            // within the control
  bool inside = false;  // release: the pointer is still over the control
  int wheelDelta = 0;
};
}  // namespace detail

class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The element name of the control's kind ("Control", "Button", ...).
  virtual std::u16string_view GetClass() const { return u"Control"; }

  const std::u16string& GetName() const { return name_; }
  void SetName(std::u16string name) { name_ = std::move(name); }

  virtual std::u16string GetText() const { return text_; }
  // Text past kLongestText UTF-16 units is cut there, with "…" in place of the rest.
  virtual void SetText(std::u16string text);
  static constexpr std::size_t kLongestText = 4096;

  void SetToolTip(std::u16string text);
  const std::u16string& GetToolTip() const { return toolTip_; }

  // Visibility of this control itself; a hidden control takes no room in its layout.
  virtual void SetVisible(bool visible);
  bool IsVisible() const { return visible_; }
  // True when this control and all its parents are visible.
  bool IsVisibleOnScreen() const;

  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled_; }

  std::uintptr_t GetTag() const { return tag_; }
  void SetTag(std::uintptr_t tag) { tag_ = tag; }

  // Rectangle within the window's client area (the window's top-left is 0,0).
  Rect GetPos() const { return pos_; }
  // Where the text is laid out: the control's rectangle minus its text padding...
  Rect GetTextArea() const;
  // ...and the rectangle the whole text takes when laid out there (not elided, not clipped), in
  // the same coordinates. Text that fits lies inside the area; an empty text gives an empty rect.
  Rect GetTextBounds() const;
  // Height of one line of the control's text font.
  int GetTextLineHeight() const;

  const std::u16string& GetBkImage() const { return bkImage_; }
  void SetBkImage(std::u16string image);
  const std::u16string& GetForeImage() const { return foreImage_; }
  void SetForeImage(std::u16string image);
  void SetBkColor(std::uint32_t argb);
  std::uint32_t GetBkColor() const { return bkColor_; }
  void SetTextColor(std::uint32_t argb);
  std::uint32_t GetTextColor() const { return textColor_; }

  // Applies one skin attribute (name case-insensitive). Unknown names are ignored.
  virtual void SetAttribute(std::u16string_view name, std::u16string_view value);
  // Applies an attribute list of the form: name="value" name2="value2".
  void ApplyAttributeList(std::u16string_view list);

  Container* GetParent() const { return parent_; }
  PaintManager* GetManager() const { return manager_; }

  // Fixed size from the layout (0 = stretch).
  int GetFixedWidth() const { return fixedWidth_; }
  int GetFixedHeight() const { return fixedHeight_; }
  void SetFixedWidth(int width);
  void SetFixedHeight(int height);
  Rect GetPadding() const { return padding_; }
  bool IsFloat() const { return float_; }

  void Invalidate();
  // Asks the window to lay its controls out again (after size or visibility changes).
  void NeedParentUpdate();

  // ---- kit internals (used by layouts, the builder and the window's input routing) ----
  virtual void Attach(PaintManager* manager, Container* parent);
  // Size wanted inside `available`; 0 in a dimension = stretch.
  virtual Size EstimateSize(Size available);
  // Places the control at `rect` (window coordinates).
  virtual void SetPos(Rect rect);
  virtual void Paint(detail::Painter& painter);
  // Drawn after the controls inside this one (a list's scroll bar).
  virtual void PaintOverChildren(detail::Painter& painter) {}
  virtual void OnMouse(const detail::MouseInput& input) {}
  // Keys while the control has the keyboard focus; true when used.
  virtual bool OnKey(const detail::KeyEvent& key) { return false; }
  virtual bool IsFocusable() const { return false; }
  virtual void OnFocusChanged(bool focused) {}
  bool IsFocused() const;
  // True for controls that take mouse input themselves (buttons, rows, combos); the input of
  // other controls goes on to their parents (and to the window's caption drag).
  virtual bool IsInteractive() const { return false; }
  // False: the control and everything inside it let the mouse through to what lies beneath.
  virtual bool IsMouseEnabled() const { return mouseEnabled_; }
  // The pointer's shape over the control: 0 the parent's, 1 hand, 2 text beam.
  virtual int GetCursor() const { return cursor_; }
  void SetFloatPos(Rect pos) {
    floatPos_ = pos;
    float_ = true;
  }
  Rect GetFloatPos() const { return floatPos_; }
  int GetMinWidth() const { return minWidth_; }
  int GetMaxWidth() const { return maxWidth_; }
  int GetMinHeight() const { return minHeight_; }
  int GetMaxHeight() const { return maxHeight_; }
  int GetFontId() const { return font_; }
  void SetFontId(int id) {
    font_ = id;
    Invalidate();
  }
  bool IsHot() const { return hot_; }
  bool IsPushed() const { return pushed_; }

  // ---- accessibility (kit/accessible.h) ----
  // The role the skin gives (`accrole`: a button used as a line of text reads as a label, a
  // picture in a button's clothes as a picture), else the role of the control's kind.
  AccessRole GetAccessRole() const { return skinRole_ ? *skinRole_ : KindAccessRole(); }
  // The skin's `accname`, else the text as the user reads it (mark-up taken out).
  std::u16string GetAccessName() const;
  // What the control holds beside its name: a bar's progress ("42%"), a combo's entry, a field's
  // text, and the text of a control that the skin names otherwise (the price beside "价格").
  virtual std::u16string GetAccessValue() const;
  virtual AccessStates GetAccessStates() const;
  // The value as a number within its range, for a control that has one (a progress bar).
  virtual std::optional<AccessRange> GetAccessRange() const { return std::nullopt; }
  // What a click does (a button's press); false when the control has no such action or cannot
  // take it now (disabled, hidden).
  virtual bool DoDefaultAction() { return false; }
  const std::u16string& GetAccName() const { return accName_; }
  void SetAccName(std::u16string name);
  // Whether Tab stops at the control (skin `tabstop`, on by default) when it takes the focus at
  // all.
  bool IsTabStop() const { return tabStop_; }
  // Skin `autofocus`: the control a page or window gives the focus when it opens (the first
  // such control shown), so that a screen reader says where the user arrived. It takes that
  // focus even when Tab passes it by (a line of text naming the page).
  bool IsAutoFocus() const { return autoFocus_; }
  // Skin `live`: a text whose changes are said even while the focus is elsewhere (a payment's
  // state).
  bool IsLive() const { return live_; }
  // Tells the window's backend (and through it assistive technology) what changed.
  void Announce(AccessChange change) const;

 protected:
  // A plain control is left out of the tree, unless the skin names it (a picture such as the QR
  // code).
  virtual AccessRole KindAccessRole() const;
  // Draws the text of the control with its font, colour, alignment and padding.
  void PaintText(detail::Painter& painter, std::uint32_t color, bool html);
  // Drawn between the background and the fore picture; buttons draw their state picture here.
  virtual void PaintStatusImage(detail::Painter& painter) {}
  void SetHot(bool hot);
  void SetPushed(bool pushed);
  virtual void OnAttached() {}
  virtual void OnVisibilityChanged() {}
  std::uint32_t disabledTextColor_ = 0;
  Rect textPadding_;
  int align_ = 0;  // detail::Align bits
  bool showHtml_ = false;
  bool multiline_ = false;
  bool endEllipsis_ = false;

 private:
  std::u16string name_;
  std::u16string text_;
  std::u16string toolTip_;
  std::u16string accName_;
  std::u16string bkImage_;
  std::u16string foreImage_;
  std::uint32_t bkColor_ = 0;
  std::uint32_t bkColor2_ = 0;
  std::uint32_t borderColor_ = 0;
  std::uint32_t textColor_ = 0;
  int borderSize_ = 0;
  Size borderRound_;
  bool visible_ = true;
  bool enabled_ = true;
  bool mouseEnabled_ = true;
  bool float_ = false;
  bool hot_ = false;
  bool pushed_ = false;
  bool tabStop_ = true;
  bool autoFocus_ = false;
  bool live_ = false;
  std::optional<AccessRole> skinRole_;
  std::uintptr_t tag_ = 0;
  Rect pos_;
  Rect floatPos_;
  Rect padding_;
  int fixedWidth_ = 0;
  int fixedHeight_ = 0;
  int minWidth_ = 0;
  int maxWidth_ = 0;
  int minHeight_ = 0;
  int maxHeight_ = 0;
  int font_ = -1;
  int cursor_ = 0;
  Container* parent_ = nullptr;
  PaintManager* manager_ = nullptr;
};

}  // namespace kit
