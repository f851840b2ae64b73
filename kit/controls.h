#pragma once
// Leaf controls: label, button, progress bar and loading spinner (the text box is in edit.h).
#include <cstdint>
#include <memory>
#include <string>

#include "kit/control.h"
#include "kit/state_images.h"

namespace kit {

class Label : public Control {
 public:
  std::u16string_view GetClass() const override { return u"Label"; }
  // Mark-up on: the text is read as <f N>/<c #rrggbb>/... mark-up (see markup.h).
  void SetShowHtml(bool on);
  bool IsShowHtml() const { return showHtml_; }
  void SetText(std::u16string text) override;
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  Size EstimateSize(Size available) override;
  void Paint(detail::Painter& painter) override;
  AccessRole KindAccessRole() const override { return AccessRole::Label; }

 private:
  bool autoCalcWidth_ = false;
};

// Notifies "click" when pressed and released over it while enabled.
class Button : public Label {
 public:
  Button();
  std::u16string_view GetClass() const override { return u"Button"; }
  // Sends the click notification as a user click would (false when disabled or hidden).
  bool Activate();
  bool IsInteractive() const override { return true; }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  void Paint(detail::Painter& painter) override;
  void OnMouse(const detail::MouseInput& input) override;
  // Enter and Space press the button, as a click does.
  bool IsFocusable() const override { return IsTabStop(); }
  bool OnKey(const detail::KeyEvent& key) override;
  AccessRole KindAccessRole() const override { return AccessRole::Button; }
  bool DoDefaultAction() override { return Activate(); }

 protected:
  void PaintStatusImage(detail::Painter& painter) override;

 private:
  StateImages images_;
  std::u16string stateImage_;
  int stateCount_ = 0;
  std::uint32_t hotTextColor_ = 0;
  std::uint32_t pushedTextColor_ = 0;
  std::uint32_t hotBkColor_ = 0;
};

// Progress bar; the range is 0..100 unless the layout says otherwise.
class Progress : public Control {
 public:
  std::u16string_view GetClass() const override { return u"Progress"; }
  // Values outside [min, max] and a value equal to the current one are ignored (false).
  bool SetValue(int value);
  int GetValue() const { return value_; }
  int GetMinValue() const { return min_; }
  int GetMaxValue() const { return max_; }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  void Paint(detail::Painter& painter) override;
  AccessRole KindAccessRole() const override { return AccessRole::ProgressBar; }
  // The share done, in whole percent ("42%").
  std::u16string GetAccessValue() const override;
  std::optional<AccessRange> GetAccessRange() const override {
    return AccessRange{value_, min_, max_};
  }

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  std::uint32_t foreColor_ = 0;
};

// Loading spinner: still until Start(); then one frame every `interval` ms (50 by default).
class LoadingSpinner : public Control {
 public:
  LoadingSpinner();
  ~LoadingSpinner() override;
  std::u16string_view GetClass() const override { return u"Loading"; }
  void Start();
  void Stop();
  bool IsRunning() const;
  int GetFrame() const { return frame_; }
  int GetFrameCount() const { return frameCount_; }
  int GetInterval() const { return interval_; }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  void Paint(detail::Painter& painter) override;
  // Something is under way while it turns; the skin's `accname` says what.
  AccessRole KindAccessRole() const override { return AccessRole::BusyIndicator; }
  AccessStates GetAccessStates() const override;

 protected:
  void OnAttached() override;

 private:
  struct Ticker;
  std::unique_ptr<Ticker> ticker_;
  std::u16string image_;
  int frame_ = 0;
  int frameCount_ = 12;
  int interval_ = 50;
  bool autoStart_ = false;
  std::uint32_t foreColor_ = 0xFF2D8CF0;
};

}  // namespace kit
