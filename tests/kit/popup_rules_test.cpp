// When a popup closes and where popups and windows open: the rules every backend follows.
#include <gtest/gtest.h>

#include <string>

#include "popup_rules.h"

namespace {

using kit::Rect;
using kit::Size;
using kit::detail::Key;
using kit::detail::PopupInput;

std::string Show(const Rect& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

TEST(PopupRules, ClosesOnEscapeNobodyUsedAndOnLosingTheActivation) {
  using Kind = PopupInput::Kind;
  struct Case {
    const char* what;
    PopupInput input;
    bool closes;
  };
  const Case cases[] = {
      {"Escape no control took", {Kind::Key, Key::Escape, false, false}, true},
      {"Escape a control took", {Kind::Key, Key::Escape, true, false}, false},
      {"Enter", {Kind::Key, Key::Enter, false, false}, false},
      {"Tab", {Kind::Key, Key::Tab, false, false}, false},
      {"arrow", {Kind::Key, Key::Down, false, false}, false},
      {"F4", {Kind::Key, Key::F4, false, false}, false},
      {"clicked away", {Kind::Activation, Key::Other, false, false}, true},
      {"activated", {Kind::Activation, Key::Other, false, true}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(kit::detail::PopupCloses(c.input), c.closes) << c.what;
}

TEST(PopupRules, APopupOpensBelowOrAboveItsAnchorInsideTheWorkArea) {
  // 1920x1080 at 144 dpi in logical pixels, with a task bar at the bottom.
  const Rect work{0, 0, 1280, 680};
  struct Case {
    const char* what;
    Rect anchor;
    Size size;
    Rect expected;
  };
  const Case cases[] = {
      {"room below", {100, 100, 300, 130}, {200, 150}, {100, 130, 300, 280}},
      {"exactly the room below", {100, 500, 300, 530}, {200, 150}, {100, 530, 300, 680}},
      {"too little room below: above", {100, 600, 300, 630}, {200, 150}, {100, 450, 300, 600}},
      {"little room either way: the larger side, cut",
       {100, 300, 300, 330},
       {200, 500},
       {100, 330, 300, 680}},
      {"more room above, still cut", {100, 400, 300, 430}, {200, 500}, {100, 0, 300, 400}},
      {"past the right edge: shifted left",
       {1200, 100, 1260, 130},
       {200, 100},
       {1080, 130, 1280, 230}},
      {"left of the work area: shifted right", {-50, 100, 50, 130}, {200, 100}, {0, 130, 200, 230}},
      {"wider than the work area", {10, 100, 60, 130}, {2000, 100}, {0, 130, 1280, 230}},
      {"a point anchor (a menu)", {700, 650, 700, 650}, {160, 120}, {700, 530, 860, 650}},
  };
  for (const Case& c : cases) {
    const Rect placed = kit::detail::PlacePopup(c.anchor, c.size, work);
    EXPECT_EQ(placed, c.expected) << c.what << ": " << Show(placed);
  }
}

TEST(PopupRules, AWindowOpensInsideTheWorkArea) {
  const Rect work{0, 0, 1280, 680};
  struct Case {
    const char* what;
    Size size;
    Rect around;
    Rect expected;
  };
  const Case cases[] = {
      {"fits: centred", {400, 300}, work, {440, 190, 840, 490}},
      // The main window at 144 dpi (1380x1050 at 96 dpi is 920x700 here): taller than the work
      // area, so its top (the caption) stays on the screen.
      {"taller than the work area", {920, 700}, work, {180, 0, 1100, 700}},
      {"on an owner near the edge", {400, 300}, {1000, 500, 1400, 800}, {880, 380, 1280, 680}},
      {"on an owner off the left", {400, 300}, {-600, 100, -100, 400}, {0, 100, 400, 400}},
  };
  for (const Case& c : cases) {
    const Rect placed = kit::detail::CenterInside(c.size, c.around, work);
    EXPECT_EQ(placed, c.expected) << c.what << ": " << Show(placed);
  }
  // A window moved by hand keeps its size and comes back into view.
  EXPECT_EQ(kit::detail::MoveInside({1500, -40, 1700, 60}, work), (Rect{1080, 0, 1280, 100}));
}

TEST(PopupRules, AWindowTooLargeForItsScreenOpensAtTheLargestScaleThatFits) {
  // Work areas in the kit's logical pixels, which carry the system's scale: a 1366 x 768 laptop
  // at 125 % with a 40-pixel panel is 1093 x 582 of them. The main window is 878 x 658 drawn
  // with a border, 920 x 700 with its shadow.
  struct Case {
    const char* what;
    Size size;
    Rect work;
    double expected;
  };
  const Case cases[] = {
      {"fits: as it is", {878, 658}, {0, 0, 1920, 1040}, 1.0},
      {"exactly fits", {878, 658}, {0, 0, 878, 658}, 1.0},
      {"1366x768 at 125 %, panel", {878, 658}, {0, 0, 1093, 582}, 582.0 / 658},
      {"1366x768 at 125 %, panel, shadow", {920, 700}, {0, 0, 1093, 582}, 582.0 / 700},
      {"1024x600, panel", {878, 658}, {0, 0, 1024, 560}, 560.0 / 658},
      {"1024x600, panel, shadow", {920, 700}, {0, 0, 1024, 560}, 0.8},
      {"too narrow rather than too low", {878, 400}, {0, 0, 760, 1040}, 760.0 / 878},
      {"work area away from the origin", {878, 658}, {1366, 40, 2390, 600}, 560.0 / 658},
      {"800x600 at 125 %: the floor", {878, 658}, {0, 0, 640, 448}, kit::detail::kSmallestFitScale},
      {"no screen reported", {878, 658}, {}, 1.0},
  };
  for (const Case& c : cases) {
    const double scale = kit::detail::FitScale(c.size, c.work);
    EXPECT_NEAR(scale, c.expected, 1e-9) << c.what;
    if (scale > kit::detail::kSmallestFitScale && !c.work.IsEmpty()) {
      // What the scale was picked for: the window as shown lies inside the work area.
      EXPECT_LE(static_cast<int>(c.size.cx * scale + 0.5), c.work.Width()) << c.what;
      EXPECT_LE(static_cast<int>(c.size.cy * scale + 0.5), c.work.Height()) << c.what;
    }
  }
}

}  // namespace
