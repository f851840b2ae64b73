#pragma once
// Plain value types and message numbers shared by every kit header. Nothing here depends on Qt.
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive, as in the layout files.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Control names, attribute names and menu item names compare without regard to the case of
// their ASCII letters, everywhere in the kit and in the code that uses it.
bool NamesEqual(std::u16string_view a, std::u16string_view b);
bool NameStartsWith(std::u16string_view name, std::u16string_view prefix);

// Window message numbers the program and the kit exchange.
inline constexpr std::uint32_t kWmClose = 16;
inline constexpr std::uint32_t kWmSysCommand = 274;
inline constexpr std::uint32_t kWmTimer = 275;
inline constexpr std::uint32_t kWmUser = 0x0400;
inline constexpr std::uint32_t kWmMenuCommand = kWmUser + 3;  // 1027

// System commands carried in the wParam of kWmSysCommand.
inline constexpr WParam kScMinimize = 0xF020;
inline constexpr WParam kScMaximize = 0xF030;
inline constexpr WParam kScMaximizeByCaption = 0xF032;  // double click on the caption area
inline constexpr WParam kScClose = 0xF060;
inline constexpr WParam kScRestore = 0xF120;

// Resource ids embedded in the program.
inline constexpr int kSkinResourceId = 131;
inline constexpr int kAppIconResourceId = 107;

}  // namespace kit
