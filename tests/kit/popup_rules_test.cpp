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

}  // namespace
