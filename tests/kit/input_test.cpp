// The windowless controls' input on the kit's shared routing code, fed by a fake window instead
// of a system one: hover, press and release (inside and outside, with capture), disabled and
// non-interactive controls, the wheel, the keyboard focus and its Tab order, cursors, tool tips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_router.h"
#include "recording_window.h"
#include "utf.h"

namespace {

using kit::detail::Cursor;
using kit::detail::Key;
using kit::detail::KeyEvent;
using kit::detail::MouseButton;
using kit::detail::PointerAction;
using kit::detail::PointerEvent;

// What the window would do with the input no control takes, and the cursor it shows.
class FakeWindow : public kit::detail::InputSink {
 public:
  void SetCursor(Cursor c) override { cursor = c; }
  void WindowPointer(const PointerEvent& event) override { windowEvents.push_back(event.action); }
  Cursor cursor = Cursor::Arrow;
  std::vector<PointerAction> windowEvents;
};

constexpr const char* kLayout = R"(<Window size="300,230">
  <VerticalLayout>
    <HorizontalLayout height="40">
      <Button name="a" width="100" tooltip="tip of a" cursor="hand"/>
      <Button name="b" width="100" enabled="false"/>
      <Label name="l" width="100" tooltip="tip of l"/>
    </HorizontalLayout>
    <List name="list" height="100">
      <ListLabelElement text="1"/><ListLabelElement text="2"/><ListLabelElement text="3"/>
      <ListLabelElement text="4"/><ListLabelElement text="5"/>
    </List>
    <Edit name="e" height="30" readonly="true" text="hello world"/>
    <Combo name="c" height="30">
      <ListLabelElement text="one"/><ListLabelElement text="two"/>
    </Combo>
    <Button name="hidden" height="30" visible="false"/>
  </VerticalLayout>
</Window>)";

class WindowlessInput : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::DialogBuilder builder;
    std::unique_ptr<kit::Control> root = builder.CreateFromXml(kLayout, manager);
    ASSERT_NE(root, nullptr) << builder.LastError();
    manager.AttachRoot(std::move(root));
    manager.SetClientRect(kit::Rect{0, 0, 300, 230});
    manager.Input().SetSink(&sink);
  }
  void TearDown() override { manager.Input().SetSink(nullptr); }
  kit::Control* C(const char16_t* name) { return manager.FindControl(name); }
  std::u16string NameOf(const kit::Control* c) { return c ? c->GetName() : u"-"; }

  kittest::RecordingWindow window;  // not created: it only records the notifications
  kit::PaintManager manager{&window};
  FakeWindow sink;
};

KeyEvent Press(Key key, bool shift = false) {
  KeyEvent event;
  event.key = key;
  event.shift = shift;
  return event;
}

PointerEvent Pointer(PointerAction action, int x, int y, MouseButton button = MouseButton::Left,
                     int wheel = 0) {
  PointerEvent event;
  event.action = action;
  event.pos = kit::Point{x, y};
  event.button = button;
  event.wheelDelta = wheel;
  return event;
}

struct Step {
  const char* what;
  PointerAction action;
  int x, y;
  MouseButton button = MouseButton::Left;
  int wheel = 0;
  // Expected afterwards.
  bool aHot, aPushed;
  const char16_t* captured;
  std::size_t clicks;
  std::size_t windowEvents;
  Cursor cursor;
};

TEST_F(WindowlessInput, PointerRoutingAsAUserMovesAndClicks) {
  const PointerAction M = PointerAction::Move, P = PointerAction::Press, R = PointerAction::Release,
                      L = PointerAction::Leave;
  const MouseButton Left = MouseButton::Left, Right = MouseButton::Right;
  const Cursor Hand = Cursor::Hand, Arrow = Cursor::Arrow, Beam = Cursor::IBeam;
  const Step steps[] = {
      {"over a", M, 50, 20, Left, 0, true, false, u"-", 0, 0, Hand},
      {"over disabled b", M, 150, 20, Left, 0, false, false, u"-", 0, 0, Arrow},
      {"back over a", M, 50, 20, Left, 0, true, false, u"-", 0, 0, Hand},
      {"press a", P, 50, 20, Left, 0, true, true, u"a", 0, 0, Hand},
      {"drag out of a", M, 250, 20, Left, 0, false, true, u"a", 0, 0, Hand},
      {"drag back in", M, 60, 20, Left, 0, true, true, u"a", 0, 0, Hand},
      {"drag out again", M, 50, 100, Left, 0, false, true, u"a", 0, 0, Hand},
      {"release outside: no click", R, 50, 100, Left, 0, false, false, u"-", 0, 0, Arrow},
      {"press a again", P, 50, 20, Left, 0, true, true, u"a", 0, 0, Hand},
      {"release inside: a click", R, 55, 25, Left, 0, true, false, u"-", 1, 0, Hand},
      {"right button does nothing", P, 50, 20, Right, 0, true, false, u"-", 1, 0, Hand},
      {"right release", R, 50, 20, Right, 0, true, false, u"-", 1, 0, Hand},
      {"press the label: the window's", P, 250, 20, Left, 0, false, false, u"-", 1, 1, Arrow},
      {"move while the window drags", M, 260, 25, Left, 0, false, false, u"-", 1, 2, Arrow},
      {"release: the window's", R, 260, 25, Left, 0, false, false, u"-", 1, 3, Arrow},
      {"press disabled b: the window's", P, 150, 20, Left, 0, false, false, u"-", 1, 4, Arrow},
      {"release over a: no click", R, 50, 20, Left, 0, true, false, u"-", 1, 5, Hand},
      {"over the edit", M, 50, 155, Left, 0, false, false, u"-", 1, 5, Beam},
      {"pointer leaves the window", L, 0, 0, Left, 0, false, false, u"-", 1, 5, Beam},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    manager.Input().OnPointer(Pointer(s.action, s.x, s.y, s.button, s.wheel));
    EXPECT_EQ(C(u"a")->IsHot(), s.aHot);
    EXPECT_EQ(C(u"a")->IsPushed(), s.aPushed);
    EXPECT_EQ(NameOf(manager.Input().Captured()), s.captured);
    EXPECT_EQ(window.clicks.size(), s.clicks);
    EXPECT_EQ(sink.windowEvents.size(), s.windowEvents);
    EXPECT_EQ(sink.cursor, s.cursor);
    EXPECT_FALSE(C(u"b")->IsHot());
  }
  EXPECT_EQ(window.clicks, std::vector<std::u16string>{u"a"});
}

TEST_F(WindowlessInput, WheelScrollsTheListUnderThePointerOnly) {
  auto* list = manager.Find<kit::List>(u"list");
  manager.Input().OnPointer(Pointer(PointerAction::Wheel, 50, 20, MouseButton::None, -120));
  EXPECT_EQ(list->GetScrollPos(), 0) << "the wheel over a button moved the list";
  // Over a row, the row hands the wheel to its list; rows scrolled under the header are not hit.
  manager.Input().OnPointer(Pointer(PointerAction::Wheel, 50, 60, MouseButton::None, -120));
  EXPECT_EQ(list->GetScrollPos(), 30);
  manager.Input().OnPointer(Pointer(PointerAction::Wheel, 50, 60, MouseButton::None, -240));
  EXPECT_EQ(list->GetScrollPos(), 50) << "scrolled past the last row";
  EXPECT_EQ(manager.Input().HitTest(kit::Point{50, 41})->GetText(), u"2");
}

TEST_F(WindowlessInput, ScrollBarThumbDragsTheRows) {
  auto* list = manager.Find<kit::List>(u"list");
  // Rows 150 high in a body of 100: the bar takes the list's right 8 pixels, its thumb on top.
  const int barX = 296;
  manager.Input().OnPointer(Pointer(PointerAction::Press, barX, 45, MouseButton::Left));
  EXPECT_EQ(NameOf(manager.Input().Captured()), u"list");
  manager.Input().OnPointer(Pointer(PointerAction::Move, barX, 45 + 300, MouseButton::Left));
  EXPECT_EQ(list->GetScrollPos(), 50) << "dragged to the end";
  manager.Input().OnPointer(Pointer(PointerAction::Move, barX, 45, MouseButton::Left));
  EXPECT_EQ(list->GetScrollPos(), 0);
  manager.Input().OnPointer(Pointer(PointerAction::Release, barX, 45, MouseButton::Left));
  // A press below the thumb pages down.
  manager.Input().OnPointer(Pointer(PointerAction::Press, barX, 135, MouseButton::Left));
  manager.Input().OnPointer(Pointer(PointerAction::Release, barX, 135, MouseButton::Left));
  EXPECT_EQ(list->GetScrollPos(), 50);
}

TEST_F(WindowlessInput, KeyboardFocusFollowsClicksAndTab) {
  auto* edit = manager.Find<kit::Edit>(u"e");
  auto* combo = manager.Find<kit::Combo>(u"c");
  EXPECT_EQ(manager.Input().Focused(), nullptr);
  EXPECT_FALSE(manager.Input().OnKey(Press(Key::Down)));  // nothing has the focus
  manager.Input().OnPointer(Pointer(PointerAction::Press, 50, 155, MouseButton::Left));
  manager.Input().OnPointer(Pointer(PointerAction::Release, 50, 155, MouseButton::Left));
  EXPECT_EQ(manager.Input().Focused(), edit);
  KeyEvent selectAll;
  selectAll.ctrl = true;
  selectAll.letter = u'A';
  EXPECT_TRUE(manager.Input().OnKey(selectAll));
  EXPECT_EQ(edit->GetSelection(), (std::pair<int, int>{0, 11}));
  KeyEvent typed;
  typed.text = u"x";
  EXPECT_FALSE(manager.Input().OnKey(typed)) << "a read-only box took typing";
  EXPECT_EQ(edit->GetText(), u"hello world");

  struct TabStep {
    bool shift;
    const char16_t* focused;
  };
  // Tab goes round every control a user acts on in reading order: a (b is disabled), the list,
  // the edit, the combo.
  for (const TabStep& t : {TabStep{false, u"c"}, TabStep{false, u"a"}, TabStep{false, u"list"},
                           TabStep{true, u"a"}, TabStep{true, u"c"}}) {
    EXPECT_TRUE(manager.Input().OnKey(Press(Key::Tab, t.shift)));
    EXPECT_EQ(NameOf(manager.Input().Focused()), t.focused);
  }
  EXPECT_EQ(edit->GetSelection(), (std::pair<int, int>{11, 11})) << "the selection outlived focus";
  // The focused combo takes the arrow keys.
  EXPECT_TRUE(manager.Input().OnKey(Press(Key::Down)));
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_TRUE(manager.Input().OnKey(Press(Key::Down)));
  EXPECT_TRUE(manager.Input().OnKey(Press(Key::Down)));
  EXPECT_EQ(combo->GetCurSel(), 1);
  // A hidden control gives the focus up.
  combo->SetVisible(false);
  EXPECT_EQ(manager.Input().Focused(), nullptr);
}

// Without a mouse: Enter and Space press the focused button as a click does, the arrows scroll
// the focused list, and the focus ring shows once the keyboard is used, until the next click.
TEST_F(WindowlessInput, KeysPressButtonsScrollListsAndShowTheRing) {
  kit::detail::InputRouter& input = manager.Input();
  EXPECT_TRUE(input.OnKey(Press(Key::Tab)));
  EXPECT_EQ(NameOf(input.Focused()), u"a");
  EXPECT_EQ(input.Ringed(), C(u"a"));
  EXPECT_TRUE(input.OnKey(Press(Key::Enter)));
  EXPECT_TRUE(input.OnKey(Press(Key::Space)));
  EXPECT_EQ(window.clicks, (std::vector<std::u16string>{u"a", u"a"}));
  KeyEvent ctrlEnter = Press(Key::Enter);
  ctrlEnter.ctrl = true;
  EXPECT_FALSE(input.OnKey(ctrlEnter));
  EXPECT_EQ(window.clicks.size(), 2u);

  auto* list = manager.Find<kit::List>(u"list");
  EXPECT_TRUE(input.OnKey(Press(Key::Tab)));
  ASSERT_EQ(input.Focused(), list);
  EXPECT_TRUE(input.OnKey(Press(Key::Down)));
  EXPECT_EQ(list->GetScrollPos(), 30);
  EXPECT_TRUE(input.OnKey(Press(Key::End)));
  EXPECT_EQ(list->GetScrollPos(), 50) << "five rows of 30 in a view of 100";
  EXPECT_TRUE(input.OnKey(Press(Key::Home)));
  EXPECT_EQ(list->GetScrollPos(), 0);

  // A click moves the focus and puts the ring away; a disabled button is passed over.
  manager.Input().OnPointer(Pointer(PointerAction::Press, 50, 20, MouseButton::Left));
  manager.Input().OnPointer(Pointer(PointerAction::Release, 50, 20, MouseButton::Left));
  EXPECT_EQ(NameOf(input.Focused()), u"a");
  EXPECT_EQ(input.Ringed(), nullptr);
  C(u"a")->SetEnabled(false);
  EXPECT_FALSE(input.OnKey(Press(Key::Enter))) << "a disabled button took the key";
  EXPECT_TRUE(input.OnKey(Press(Key::Tab)));
  EXPECT_EQ(NameOf(input.Focused()), u"list");
  EXPECT_EQ(input.Ringed(), C(u"list"));
}

TEST_F(WindowlessInput, HidingOrRemovingAControlUnderThePointerForgetsIt) {
  kit::Control* a = C(u"a");
  manager.Input().OnPointer(Pointer(PointerAction::Move, 50, 20));
  manager.Input().OnPointer(Pointer(PointerAction::Press, 50, 20, MouseButton::Left));
  ASSERT_TRUE(a->IsHot());
  a->SetVisible(false);
  EXPECT_FALSE(a->IsHot());
  EXPECT_EQ(manager.Input().Captured(), nullptr);
  manager.Input().OnPointer(Pointer(PointerAction::Release, 50, 20, MouseButton::Left));
  EXPECT_TRUE(window.clicks.empty());
  // A row removed while hovered: the next move must not reach it.
  auto* list = manager.Find<kit::List>(u"list");
  manager.Input().OnPointer(Pointer(PointerAction::Move, 50, 60));
  list->RemoveAll();
  manager.Input().OnPointer(Pointer(PointerAction::Move, 50, 70));
  EXPECT_EQ(manager.Input().HitTest(kit::Point{50, 70}), list);
}

TEST_F(WindowlessInput, ToolTipsComeFromTheControlOrItsParents) {
  EXPECT_EQ(manager.Input().ToolTipAt(kit::Point{50, 20}), u"tip of a");
  EXPECT_EQ(manager.Input().ToolTipAt(kit::Point{250, 20}), u"tip of l");
  EXPECT_EQ(manager.Input().ToolTipAt(kit::Point{50, 60}), u"");
  C(u"list")->SetToolTip(u"tip of the list");
  EXPECT_EQ(manager.Input().ToolTipAt(kit::Point{50, 60}), u"tip of the list");
}

}  // namespace

// A list of a hundred thousand rows from a row model: only the rows in view have controls, the
// wheel, the scroll bar and the hit test behave as with added rows, and a row is bound afresh
// when it changed out of view.
TEST_F(WindowlessInput, ARowModelShowsAnyNumberOfRowsWithAHandfulOfControls) {
  auto* list = manager.Find<kit::List>(u"list");
  constexpr int kRows = 100000;
  std::vector<std::u16string> model(kRows);
  for (int i = 0; i < kRows; ++i) model[i] = u"row " + kit::detail::Utf8ToUtf16(std::to_string(i));
  int made = 0;
  std::vector<int> binds;
  kit::List::RowModel rows;
  rows.count = kRows;
  rows.makeRow = [&] {
    ++made;
    return std::make_unique<kit::ListLabelElement>();  // 30 high
  };
  rows.bindRow = [&](kit::Control& row, int index) {
    binds.push_back(index);
    row.SetText(model[static_cast<std::size_t>(index)]);
  };
  ASSERT_TRUE(list->SetRowModel(std::move(rows)));
  EXPECT_EQ(list->GetCount(), kRows);
  EXPECT_FALSE(list->Add(std::make_unique<kit::ListLabelElement>())) << "rows added to a model";
  // A body of 100 shows parts of at most five rows of 30.
  EXPECT_LE(made, 5);
  auto textAt = [&](int y) { return manager.Input().HitTest(kit::Point{50, y})->GetText(); };
  EXPECT_EQ(textAt(45), u"row 0");
  EXPECT_EQ(textAt(75), u"row 1");
  EXPECT_EQ(list->GetItemAt(2)->GetText(), u"row 2");
  EXPECT_EQ(list->GetItemAt(4), nullptr) << "a row out of view has a control";

  // One notch of the wheel moves one row in: one control is bound, the others keep theirs.
  binds.clear();
  manager.Input().OnPointer(Pointer(PointerAction::Wheel, 50, 60, MouseButton::None, -120));
  EXPECT_EQ(list->GetScrollPos(), 30);
  EXPECT_EQ(binds, std::vector<int>{4});
  EXPECT_EQ(textAt(45), u"row 1");

  // A row that changes out of view shows its new text once it comes into view.
  model[99999] = u"the last row, changed";
  list->RefreshRow(99999);
  // The thumb dragged to the bottom of the bar: the last rows.
  const int barX = 296;
  manager.Input().OnPointer(Pointer(PointerAction::Press, barX, 45, MouseButton::Left));
  manager.Input().OnPointer(Pointer(PointerAction::Move, barX, 45 + 300, MouseButton::Left));
  manager.Input().OnPointer(Pointer(PointerAction::Release, barX, 45 + 300, MouseButton::Left));
  EXPECT_EQ(list->GetScrollPos(), kRows * 30 - 100);
  EXPECT_EQ(textAt(135), u"the last row, changed");
  EXPECT_EQ(textAt(95), u"row 99998");
  EXPECT_LE(made, 5);

  // ShowRow brings a row into view with the least scrolling.
  list->ShowRow(500);
  EXPECT_EQ(list->GetScrollPos(), 500 * 30);
  EXPECT_EQ(textAt(45), u"row 500");
  list->RemoveAll();
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(manager.Input().HitTest(kit::Point{50, 70}), list);
}

// A row control shown for another row after a scroll loses the look of the row it showed: the
// hover and a press held on the old row do not stay on the new one until the pointer moves, and
// the press ends without a click.
TEST_F(WindowlessInput, ARecycledRowForgetsThePointerOfItsOldRow) {
  auto* list = manager.Find<kit::List>(u"list");
  kit::List::RowModel rows;
  rows.count = 1000;
  rows.makeRow = [this] {
    kit::DialogBuilder builder;
    return builder.CreateFromXml(
        R"(<ListContainerElement height="30"><Button name="press" width="80"/></ListContainerElement>)",
        manager);
  };
  rows.bindRow = [](kit::Control& row, int index) {
    row.SetTag(static_cast<std::uintptr_t>(index));
  };
  ASSERT_TRUE(list->SetRowModel(std::move(rows)));
  const struct {
    const char* what;
    bool press;  // the button of the row under the pointer is held down while the list scrolls
  } cases[] = {{"hovered", false}, {"pressed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list->SetScrollPos(0);
    // Row 0's button: the list's body starts at y 40.
    manager.Input().OnPointer(Pointer(PointerAction::Move, 20, 50));
    if (c.press) manager.Input().OnPointer(Pointer(PointerAction::Press, 20, 50));
    kit::Control* row = list->GetItemAt(0);
    ASSERT_NE(row, nullptr);
    kit::Control* button = manager.Input().HitTest(kit::Point{20, 50});
    ASSERT_TRUE(row->IsHot());
    ASSERT_TRUE(button->IsHot());
    ASSERT_EQ(button->IsPushed(), c.press);
    // Far down: row 0's control now shows another row (the pool holds a handful of controls).
    list->SetScrollPos(30 * 500);
    ASSERT_NE(row->GetTag(), 0u) << "the control was not reused";
    EXPECT_FALSE(row->IsHot());
    EXPECT_FALSE(button->IsHot());
    EXPECT_FALSE(button->IsPushed());
    EXPECT_EQ(manager.Input().Captured(), nullptr);
    manager.Input().OnPointer(Pointer(PointerAction::Release, 20, 50));
    EXPECT_TRUE(window.clicks.empty()) << "a press on one row clicked another";
    // The pointer moving on finds the row now under it as it would any other.
    manager.Input().OnPointer(Pointer(PointerAction::Move, 20, 52));
    EXPECT_TRUE(manager.Input().HitTest(kit::Point{20, 52})->IsHot());
  }
}
