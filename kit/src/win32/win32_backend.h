#pragma once
// The Win32 backend: COM on the UI thread, the Direct2D/DirectWrite/WIC factories, and the kit's
// native windows, canvases, pictures, loops, wake-ups, boxes and shell calls made of Win32.
// Threads: everything on the thread that made it (the UI thread), except the wakers' Wake.
#include "backend.h"

namespace kit::detail {

// The message a waker posts to its message-only window, one per wake-up (for tests that count
// or drop them).
unsigned Win32WakeMessage();

class Win32Backend : public Backend {
 public:
  Win32Backend();
  ~Win32Backend() override;

  std::unique_ptr<NativeWindow> CreateNativeWindow(NativeWindowEvents& events,
                                                   const NativeWindowOptions& options) override;
  bool WindowSystemComposites() override;
  std::shared_ptr<Image> DecodeImage(std::string_view bytes,
                                     std::optional<std::uint32_t> background) override;
  std::unique_ptr<ModalLoop> CreateModalLoop() override;
  std::shared_ptr<Waker> CreateWaker(std::function<void()> onWake) override;
  std::unique_ptr<Ticker> CreateTicker(std::function<void()> onTick) override;
  void ProcessEvents() override;
  bool IsUiThread() const override;
  MessageResult ShowMessageBox(const MessageBoxRequest& request, NativeWindow* owner) override;
  bool OpenWithShell(ShellTarget kind, const std::u16string& target) override;
  std::optional<std::u16string> BrowseForFolder(NativeWindow* owner, const std::u16string& title,
                                                const std::u16string& start) override;
  Rect WorkAreaAt(Point screen) override;
  Rect PrimaryWorkArea() override;
  std::optional<std::string> ReadResource(std::u16string_view type, int id) override;
  void SetClipboardText(const std::u16string& text) override;

  int MeasureWidth(std::u16string_view text, const TextFormat& format) override;
  TextExtent Measure(std::u16string_view text, int width, const TextFormat& format) override;
  int LineHeight(const FontInfo& font) override;
  std::vector<int> CaretStops(std::u16string_view text, const FontInfo& font) override;

 private:
  unsigned long uiThread_;
  bool comStarted_ = false;
};

}  // namespace kit::detail
