#pragma once
// The pages' host for a real window of the kit: controls of its paint manager, the kit's UI
// dispatcher, boxes owned by the window, its timers and its close message.
#include <functional>

#include "kit/window.h"
#include "pages/page_host.h"

namespace pages {

class KitWindowHost final : public PageHost {
 public:
  // `openHistory` opens the order history window on the UI thread.
  KitWindowHost(kit::WindowImplBase& window, std::function<void()> openHistory)
      : window_(window), openHistory_(std::move(openHistory)) {}

  kit::PaintManager& Controls() override { return window_.GetPaintManager(); }
  void SelectTab(const skin::TabPage& page) override;
  bool SetTimer(std::uint32_t id, std::uint32_t periodMs) override {
    return window_.SetTimer(id, periodMs);
  }
  void KillTimer(std::uint32_t id) override { window_.KillTimer(id); }
  bool OnUi(std::function<void()> change) override;
  void Post(std::function<void()> work) override;
  kit::MessageResult Box(std::u16string_view text, std::u16string_view caption,
                         kit::MessageIcon icon, kit::MessageButtons buttons,
                         std::u16string_view detail) override;
  void UnownedBox(std::u16string_view text, std::u16string_view caption,
                  kit::MessageIcon icon) override;
  void CloseWithoutAsking() override;
  void OpenOrderHistory() override;

 private:
  kit::WindowImplBase& window_;
  std::function<void()> openHistory_;
};

}  // namespace pages
