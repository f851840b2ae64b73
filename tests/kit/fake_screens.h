#pragma once
// Screens of a test's choosing around the real backend: every call goes to the backend the
// application runs on, except the two questions about work areas, which these screens answer.
// So a test puts real windows on a laptop with a panel, or on a second screen to the right,
// whatever display it runs on. Installed for its lifetime; UI thread only.
#include <vector>

#include "backend.h"

namespace kittest {

class FakeScreens : public kit::detail::Backend {
 public:
  // `workAreas`: the first is the primary screen's.
  explicit FakeScreens(std::vector<kit::Rect> workAreas);
  ~FakeScreens() override;
  FakeScreens(const FakeScreens&) = delete;
  FakeScreens& operator=(const FakeScreens&) = delete;

  // The real primary screen's work area less a panel of `panel` pixels along its bottom.
  static kit::Rect PrimaryLessPanel(int panel);

  kit::Rect WorkAreaAt(kit::Point screen) override;
  kit::Rect PrimaryWorkArea() override;

  std::unique_ptr<kit::detail::NativeWindow> CreateNativeWindow(
      kit::detail::NativeWindowEvents& events,
      const kit::detail::NativeWindowOptions& options) override;
  bool WindowSystemComposites() override;
  std::shared_ptr<kit::detail::Image> DecodeImage(std::string_view bytes,
                                                  std::optional<std::uint32_t> background) override;
  std::unique_ptr<kit::detail::ModalLoop> CreateModalLoop() override;
  std::shared_ptr<kit::detail::Waker> CreateWaker(std::function<void()> onWake) override;
  void ProcessEvents() override;
  bool IsUiThread() const override;
  kit::MessageResult ShowMessageBox(const kit::MessageBoxRequest& request,
                                    kit::detail::NativeWindow* owner) override;
  bool OpenWithShell(kit::detail::ShellTarget kind, const std::u16string& target) override;
  std::optional<std::u16string> BrowseForFolder(kit::detail::NativeWindow* owner,
                                                const std::u16string& title,
                                                const std::u16string& start) override;
  std::optional<std::string> ReadResource(std::u16string_view type, int id) override;
  std::unique_ptr<kit::detail::Ticker> CreateTicker(std::function<void()> onTick) override;
  void SetClipboardText(const std::u16string& text) override;
  int MeasureWidth(std::u16string_view text, const kit::detail::TextFormat& format) override;
  kit::detail::TextExtent Measure(std::u16string_view text, int width,
                                  const kit::detail::TextFormat& format) override;
  int LineHeight(const kit::FontInfo& font) override;
  std::vector<int> CaretStops(std::u16string_view text, const kit::FontInfo& font) override;

 private:
  kit::detail::Backend& real_;
  std::vector<kit::Rect> workAreas_;
};

}  // namespace kittest
