#pragma once
// Builds a control tree from a layout file of the skin (row templates and whole windows).
#include <memory>
#include <string>
#include <string_view>

#include "kit/control.h"

namespace kit {

class PaintManager;

class DialogBuilder {
 public:
  // Reads `layoutFile` from the skin and builds its root control. Fonts and defaults of the file
  // join `manager`'s tables. Null when the file is missing or invalid (LastError tells why).
  std::unique_ptr<Control> Create(std::u16string_view layoutFile, PaintManager& manager);
  // The same from XML text (tests).
  std::unique_ptr<Control> CreateFromXml(std::string_view xml, PaintManager& manager);
  const std::string& LastError() const { return error_; }

  // Window attributes of the last file built from a <Window> root.
  struct WindowAttributes {
    Size size;
    Rect caption;
    Size roundCorner;
    std::u16string shadowImage;
    int shadowSize = 0;
    bool bkTrans = false;
    std::uint32_t bkColor = 0;
    // The one-pixel frame drawn instead of the shadow where the window system cannot blend it.
    std::uint32_t borderColor = 0xFFDCE0E6;
  };
  const WindowAttributes& GetWindowAttributes() const { return window_; }

 private:
  std::string error_;
  WindowAttributes window_;
};

}  // namespace kit
