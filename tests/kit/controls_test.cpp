// Behaviour of the controls the pages drive: combo selection, tab selection, the progress
// range rule, the image cache and the spinner.
#include <gtest/gtest.h>

#include "input_router.h"
#include "kit_test_support.h"

namespace {

using kittest::RecordingWindow;

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    kittest::UseFixtureSkin();
    ASSERT_TRUE(window.Create(nullptr, u"Fixture"));
  }
  void TearDown() override { window.DestroyWindow(); }
  kit::PaintManager& Manager() { return window.GetPaintManager(); }
  RecordingWindow window;
};

std::unique_ptr<kit::ListLabelElement> Entry(const char16_t* text, std::uintptr_t tag) {
  auto e = std::make_unique<kit::ListLabelElement>();
  e->SetText(text);
  e->SetAttribute(u"height", u"30");
  e->SetTag(tag);
  return e;
}

TEST_F(Controls, ComboSelectionNotifiesAndReportsTheTag) {
  auto* combo = Manager().Find<kit::Combo>(u"Version");
  combo->RemoveAll();
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetSelectedTag(), 0u);
  ASSERT_TRUE(combo->Add(Entry(u"标准版", 11)));
  ASSERT_TRUE(combo->Add(Entry(u"豪华版", 12)));
  EXPECT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->GetItemAt(1)->GetFixedHeight(), 30);

  window.notifications.clear();
  EXPECT_TRUE(combo->SelectItem(1));
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetSelectedTag(), 12u);
  EXPECT_EQ(combo->GetText(), u"豪华版");
  ASSERT_EQ(window.notifications.size(), 1u);
  EXPECT_EQ(window.notifications[0].type, u"itemselect");
  EXPECT_EQ(window.notifications[0].sender, u"Version");
  EXPECT_EQ(window.notifications[0].wParam, 1u);
  EXPECT_EQ(window.notifications[0].lParam, -1);

  // The same entry again, or an index out of range: no notification, nothing changes.
  EXPECT_TRUE(combo->SelectItem(1));
  EXPECT_FALSE(combo->SelectItem(2));
  EXPECT_FALSE(combo->SelectItem(-1));
  EXPECT_EQ(window.notifications.size(), 1u);
  EXPECT_EQ(combo->GetCurSel(), 1);

  combo->RemoveAll();
  EXPECT_EQ(combo->GetCount(), 0);
  EXPECT_EQ(combo->GetCurSel(), -1);
}

TEST_F(Controls, ComboDropDownPicksAnEntry) {
  auto* combo = Manager().Find<kit::Combo>(u"Version");
  combo->Add(Entry(u"second", 2));
  Manager().Find<kit::TabLayout>(u"Pages")->SelectItem(0);
  window.ShowWindow(true);
  // A click on the combo opens the list below it; a click on the second entry (rows of 30 from
  // the list's 1-pixel frame) picks it and closes the list.
  const kit::Rect at = combo->GetPos();
  const kittest::Surface host = kittest::SurfaceOf(window);
  kittest::Click(host, kit::Point{at.left + 10, at.top + 10});
  ASSERT_TRUE(combo->IsDroppedDown());
  const kittest::Surface list = kittest::ActivePopup();
  ASSERT_TRUE(list);
  EXPECT_EQ(kittest::ToScreen(list, kit::Point{0, 0}),
            kittest::ToScreen(host, kit::Point{at.left, at.bottom}));
  window.notifications.clear();
  kittest::MoveTo(list, kit::Point{10, 1 + 30 + 15});
  kittest::Click(list, kit::Point{10, 1 + 30 + 15});
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->GetCurSel(), 1);
  ASSERT_EQ(window.notifications.size(), 1u);
  EXPECT_EQ(window.notifications[0].type, u"itemselect");
  // Disabling the combo closes an open list.
  combo->ShowDropDown();
  EXPECT_TRUE(combo->IsDroppedDown());
  combo->SetEnabled(false);
  EXPECT_FALSE(combo->IsDroppedDown());
}

// The drop-down list is a popup window of the kit (the host's density, keys and hit-testing):
// the keyboard opens, walks and picks it, Escape closes it by the popup rules, and where there
// is no room below the combo it opens above, inside the work area. Run at the system's density
// and, by a test entry of its own, at 150 %.
TEST_F(Controls, ComboDropDownByKeyboardAndAboveWhenNoRoomBelow) {
  auto* combo = Manager().Find<kit::Combo>(u"Version");
  combo->Add(Entry(u"second", 2));
  combo->Add(Entry(u"third", 3));
  combo->SelectItem(0);
  Manager().Find<kit::TabLayout>(u"Pages")->SelectItem(0);
  window.ShowWindow(true);
  const kit::Rect at = combo->GetPos();
  const kittest::Surface host = kittest::SurfaceOf(window);

  // F4 on the focused combo opens it; Down twice and Enter pick the third entry.
  ASSERT_TRUE(Manager().Input().SetFocus(combo));
  kittest::KeyClick(host, kittest::NamedKey::F4);
  ASSERT_TRUE(combo->IsDroppedDown());
  kittest::Surface list = kittest::ActivePopup();
  ASSERT_TRUE(list);
  kittest::KeyClick(list, kittest::NamedKey::Down);
  kittest::KeyClick(list, kittest::NamedKey::Down);
  window.notifications.clear();
  kittest::KeyClick(list, kittest::NamedKey::Enter);
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->GetCurSel(), 2);
  ASSERT_EQ(window.notifications.size(), 1u);
  EXPECT_EQ(window.notifications[0].wParam, 2u);

  // Escape closes the list and changes nothing.
  combo->ShowDropDown();
  list = kittest::ActivePopup();
  ASSERT_TRUE(list);
  kittest::KeyClick(list, kittest::NamedKey::Up);
  kittest::KeyClick(list, kittest::NamedKey::Escape);
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->GetCurSel(), 2);

  // The window low on the screen: the list (three rows of 30 in a 1-pixel frame) opens above the
  // combo, its bottom at the combo's top, inside the work area.
  const kit::Rect work = kittest::WorkArea(host);
  const kit::Point comboOnScreen = kittest::ToScreen(host, kit::Point{at.left, at.top});
  const kit::Rect frame = window.GetWindowRect();
  const int lift = (comboOnScreen.y - frame.top) + at.Height() + 40;
  window.PlaceAt(kit::Point{frame.left, work.bottom - lift});
  kittest::Click(host, kit::Point{at.left + 10, at.top + 10});
  ASSERT_TRUE(combo->IsDroppedDown());
  list = kittest::ActivePopup();
  ASSERT_TRUE(list);
  const kit::Point top = kittest::ToScreen(host, kit::Point{at.left, at.top});
  const kit::Point listTop = kittest::ToScreen(list, kit::Point{0, 0});
  // (One pixel either way: the screen's device pixels are rounded to logical ones at 150 %.)
  EXPECT_NEAR(listTop.y, top.y - (2 + 3 * 30), 1) << "the list did not open above the combo";
  EXPECT_NEAR(listTop.x, top.x, 1);
  EXPECT_GE(listTop.y, work.top);
  // A click on its first row picks it.
  kittest::Click(list, kit::Point{10, 1 + 15});
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->GetCurSel(), 0);
}

TEST_F(Controls, TabSelectionShowsOneItemAndNotifies) {
  auto* tabs = Manager().Find<kit::TabLayout>(u"Pages");
  window.notifications.clear();
  EXPECT_TRUE(tabs->SelectItem(0));
  EXPECT_EQ(tabs->GetCurSel(), 0);
  EXPECT_TRUE(Manager().FindControl(u"FirstTab")->IsVisible());
  EXPECT_FALSE(Manager().FindControl(u"LoadingTab")->IsVisible());
  ASSERT_EQ(window.notifications.size(), 1u);
  EXPECT_EQ(window.notifications[0].type, u"tabselect");
  EXPECT_EQ(window.notifications[0].sender, u"Pages");
  EXPECT_EQ(window.notifications[0].lParam, 2);
  EXPECT_FALSE(tabs->SelectItem(3));
  EXPECT_TRUE(tabs->SelectItem(0));
  EXPECT_EQ(window.notifications.size(), 1u);
  // The selected page fills the tab layout.
  EXPECT_EQ(Manager().FindControl(u"FirstTab")->GetPos(), tabs->GetPos());
}

TEST_F(Controls, ProgressIgnoresValuesOutsideTheRangeOrUnchanged) {
  auto* bar = Manager().Find<kit::Progress>(u"Bar");
  struct Step {
    int value;
    bool accepted;
    int after;
  };
  const Step steps[] = {{0, true, 0},     {0, false, 0},  {100, true, 100}, {101, false, 100},
                        {-1, false, 100}, {42, true, 42}, {42, false, 42}};
  for (const Step& s : steps) {
    EXPECT_EQ(bar->SetValue(s.value), s.accepted) << s.value;
    EXPECT_EQ(bar->GetValue(), s.after) << s.value;
  }
}

TEST_F(Controls, ImageCacheAddsAndRemovesByName) {
  const std::string png = kittest::PngBytes(8, 8, 0x00000000);  // fully transparent
  EXPECT_FALSE(Manager().AddImageFromBytes(u"PayQrcode.png", "garbage", 0xFFFAFAFA));
  EXPECT_FALSE(Manager().HasImage(u"PayQrcode.png"));
  ASSERT_TRUE(Manager().AddImageFromBytes(u"PayQrcode.png", png, 0xFFFAFAFA));
  EXPECT_TRUE(Manager().HasImage(u"PayQrcode.png"));
  kit::Control* qr = Manager().FindControl(u"QRcode");
  qr->SetAttribute(u"bkimage", u"PayQrcode.png");
  EXPECT_EQ(qr->GetBkImage(), u"PayQrcode.png");

  // Transparent pixels take the given background colour.
  Manager().Find<kit::TabLayout>(u"Pages")->SelectItem(0);
  window.ShowWindow(true);
  kittest::Pump(20);
  const kittest::Picture shot = kittest::Grab(window, qr->GetPos());
  ASSERT_FALSE(shot.IsNull());
  EXPECT_EQ(shot.Pixel(shot.width / 2, shot.height / 2), 0xFFFAFAFAu);

  EXPECT_TRUE(Manager().RemoveImage(u"PayQrcode.png"));
  EXPECT_FALSE(Manager().RemoveImage(u"PayQrcode.png"));
  EXPECT_FALSE(Manager().HasImage(u"PayQrcode.png"));
  // The cache is the window's own: another window does not see it.
  ASSERT_TRUE(Manager().AddImageFromBytes(u"PayQrcode.png", png, 0xFFFAFAFA));
  RecordingWindow other;
  ASSERT_TRUE(other.Create(nullptr, u"other"));
  EXPECT_FALSE(other.GetPaintManager().HasImage(u"PayQrcode.png"));
  other.DestroyWindow();
}

TEST_F(Controls, SpinnerAdvancesOnlyOnceStarted) {
  auto* spinner = Manager().Find<kit::LoadingSpinner>(u"Loading");
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->GetInterval(), 50);
  kittest::Pump(120);
  EXPECT_FALSE(spinner->IsRunning());
  EXPECT_EQ(spinner->GetFrame(), 0);
  spinner->Start();
  EXPECT_TRUE(spinner->IsRunning());
  EXPECT_TRUE(kittest::PumpUntil([&] { return spinner->GetFrame() >= 2; }));
}

TEST_F(Controls, CommonAttributesAndState) {
  kit::Control* title = Manager().FindControl(u"uiTitle");
  title->SetAttribute(u"text", u"新标题");
  EXPECT_EQ(title->GetText(), u"新标题");
  title->SetAttribute(u"VISIBLE", u"false");
  EXPECT_FALSE(title->IsVisible());
  title->SetAttribute(u"enabled", u"false");
  EXPECT_FALSE(title->IsEnabled());
  title->SetAttribute(u"foreimage", u"file='Images/AboutUs.png' source='0,0,10,10'");
  EXPECT_EQ(title->GetForeImage(), u"file='Images/AboutUs.png' source='0,0,10,10'");
  title->SetAttribute(u"no-such-attribute", u"1");  // ignored
  EXPECT_EQ(title->GetTag(), 0u);
  title->SetTag(~std::uintptr_t{0});
  EXPECT_EQ(title->GetTag(), ~std::uintptr_t{0});

  // A disabled or hidden button sends no click.
  auto* close = Manager().Find<kit::Button>(u"closebtn");
  EXPECT_FALSE(close->Activate());
  close->SetEnabled(true);
  EXPECT_TRUE(close->Activate());
  EXPECT_EQ(window.clicks, (std::vector<std::u16string>{u"closebtn"}));
}

// The kit's own text box: a drag selects, Ctrl+C copies, a read-only box takes no typing.
TEST(ReadOnlyEdit, DragSelectsAndCtrlCCopies) {
  auto files = kittest::FixtureFiles();
  files["EditBox.xml"] =
      R"(<Window size="300,100"><VerticalLayout>)"
      R"(<Edit name="Path" readonly="true" height="30" text="D:\Games\Star"/><Control/>)"
      R"(</VerticalLayout></Window>)";
  kittest::UseSkin(files);
  RecordingWindow window(u"EditBox.xml");
  ASSERT_TRUE(window.Create(nullptr, u"edit"));
  window.ShowWindow(true);
  auto* edit = window.GetPaintManager().Find<kit::Edit>(u"Path");
  ASSERT_NE(edit, nullptr);
  const kittest::Surface host = kittest::SurfaceOf(window);
  const kit::Rect r = edit->GetPos();
  const int y = (r.top + r.bottom) / 2;
  kittest::Press(host, kit::Point{r.left + 1, y});
  kittest::MoveTo(host, kit::Point{r.right - 1, y}, true);
  kittest::Release(host, kit::Point{r.right - 1, y});
  EXPECT_EQ(edit->GetSelection(), (std::pair<int, int>{0, 13}));
  kittest::KeyClick(host, 'C', true);
  EXPECT_EQ(kittest::ClipboardText(), u"D:\\Games\\Star");
  kittest::KeyClick(host, 'X');
  EXPECT_EQ(edit->GetText(), u"D:\\Games\\Star");
  window.DestroyWindow();
  kittest::UseFixtureSkin();
}

// A read-only field too narrow for its path shows the path's end, where paths differ, and
// tells the whole path as its tool tip even when it takes no mouse input.
TEST(ReadOnlyEdit, ALongPathShowsItsEndAndItsToolTip) {
  auto files = kittest::FixtureFiles();
  files["EditBox.xml"] =
      R"(<Window size="300,100"><VerticalLayout>)"
      R"(<Edit name="Path" readonly="true" mouse="false" width="160" height="30"/><Control/>)"
      R"(</VerticalLayout></Window>)";
  kittest::UseSkin(files);
  RecordingWindow window(u"EditBox.xml");
  ASSERT_TRUE(window.Create(nullptr, u"edit"));
  window.ShowWindow(true);
  auto* edit = window.GetPaintManager().Find<kit::Edit>(u"Path");
  ASSERT_NE(edit, nullptr);
  auto shown = [&](const std::u16string& text) {
    edit->SetText(text);
    kittest::Pump(5);
    return kittest::Grab(window, edit->GetPos()).argb;
  };
  const std::u16string tail = u"\\下载\\游戏 合集\\第二部";
  const auto one = shown(u"C:\\users\\someone\\Downloads\\Tarnwick" + tail);
  const auto other = shown(u"D:\\Program Files\\Elsewhere\\Quite Long" + tail);
  const auto otherEnd = shown(u"C:\\users\\someone\\Downloads\\Tarnwick\\下载\\游戏 合集\\第三部");
  EXPECT_EQ(one, other) << "paths that differ only in their start look different";
  EXPECT_NE(one, otherEnd) << "paths that differ at their end look the same";

  edit->SetToolTip(u"C:\\users\\someone\\Downloads\\Tarnwick" + tail);
  const kit::Rect r = edit->GetPos();
  EXPECT_EQ(window.GetPaintManager().Input().ToolTipAt(
                kit::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}),
            u"C:\\users\\someone\\Downloads\\Tarnwick" + tail);
  window.DestroyWindow();
  kittest::UseFixtureSkin();
}

}  // namespace
