#pragma once
// The Qt backend: owns the QApplication and makes the kit's native windows, canvases, images,
// loops, wake-ups, boxes and shell calls out of Qt Widgets.
#include <QApplication>
#include <QTranslator>

#include "backend.h"

namespace kit::detail {

class QtBackend : public Backend {
 public:
  QtBackend(int& argc, char** argv);
  ~QtBackend() override;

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
  QApplication app_;
  QTranslator qtTexts_;
};

// The queued event that carries a wake-up (tests drop them to imitate a torn-down loop).
int QtWakeEventType();

}  // namespace kit::detail
