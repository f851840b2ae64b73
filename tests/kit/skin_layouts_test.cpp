// The program's real skin: every layout builds with the kit and holds the controls the pages
// look up by name, in their initial state; every control a user acts on has a name that assistive
// technology reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_test_support.h"
#include "real_skin_fixture.h"
#include "utf.h"

namespace {

using kittest::RecordingWindow;

using SkinLayouts = kittest::RealSkinTest;

// Looks every name up below `root`, which may be a window's root or a row template that belongs to
// no window yet. The check is an EXPECT, so one run lists all the missing names instead of
// stopping at the first. The message copies each UTF-16 unit into a char, which keeps ASCII names
// readable.
void ExpectControls(kit::PaintManager& pm, kit::Control* root,
                    std::initializer_list<const char16_t*> names) {
  for (const char16_t* name : names) {
    std::u16string n(name);
    EXPECT_NE(pm.FindSubControlByName(root, n), nullptr) << std::string(n.begin(), n.end());
  }
}

TEST_F(SkinLayouts, MainWindowHoldsEveryPageControl) {
  RecordingWindow window(u"ReleaseDlg.xml");
  ASSERT_TRUE(window.Create(nullptr, u"Downloader"));
  kit::PaintManager& pm = window.GetPaintManager();
  ExpectControls(
      pm, pm.GetRoot(),
      {u"uiLogo",      u"uiTitle",       u"minbtn",        u"closebtn",     u"MainTablayout",
       u"ProductTab",  u"PayTab",        u"OrderTab",      u"Loading",      u"Failed",
       u"kfBtn",       u"HeadTablayout", u"Slide",         u"Name",         u"Version",
       u"Tips",        u"PluginFlags",   u"Plugins",       u"PluginDetail", u"Price",
       u"GiftFlags",   u"Gift",          u"ToWxpay",       u"ToAlipay",     u"ToHistory",
       u"Help",        u"PrevUI",        u"PayBanner",     u"PaywayIcon",   u"PaywayName",
       u"QRTablayout", u"WaitIcon",      u"WaitText",      u"QRcode",       u"PayStatus",
       u"WaresDetail", u"Promopt",       u"DownTablayout", u"WaitList",     u"Orders",
       u"ProductName", u"ProductDesc",   u"DownProgress",  u"DownHandle",   u"ToDownload",
       u"ToOpenDir",   u"SaveDir",       u"DiskSpace",     u"ChoiceDir"});
  EXPECT_EQ(window.GetWindowRect().Width(), 920);
  EXPECT_EQ(window.GetWindowRect().Height(), 700);
  // From here to the tab and visibility checks, the state read is the one the layout itself gives:
  // nothing has been selected, shown or enabled since Create.
  EXPECT_FALSE(pm.FindControl(u"closebtn")->IsEnabled());
  // Pages count from zero, so the window starts on its fourth page, not on the first one.
  EXPECT_EQ(pm.Find<kit::TabLayout>(u"MainTablayout")->GetCurSel(), 3);
  EXPECT_FALSE(pm.FindControl(u"ToHistory")->IsVisible());
  EXPECT_FALSE(pm.FindControl(u"Tips")->IsVisible());
  EXPECT_FALSE(pm.FindControl(u"Failed")->IsVisible());
  EXPECT_EQ(pm.FindControl(u"Failed")->GetText(), u"软件信息提取失败，请重新打开尝试。");
  // The names were already found above; the typed lookups add the class, which the code that uses
  // these controls depends on.
  EXPECT_NE(pm.Find<kit::LoadingSpinner>(u"Loading"), nullptr);
  EXPECT_NE(pm.Find<kit::Combo>(u"Version"), nullptr);
  EXPECT_NE(pm.Find<kit::List>(u"Orders"), nullptr);
  EXPECT_NE(pm.Find<kit::Edit>(u"SaveDir"), nullptr);
  EXPECT_EQ(pm.FindControl(u"ToDownload")->GetText(), u"开始下载");
  window.DestroyWindow();
}

// A row of fixed widths wider than its window pushes its last controls out of sight: on every
// page of the main window each shown control lies inside the control that holds it. (The list's
// rows scroll and are left out.)
void ExpectInsideParents(kit::Control* control, std::vector<std::string>& outside) {
  auto* container = dynamic_cast<kit::Container*>(control);
  // A leaf ends the recursion. A list is still measured against its own parent, because that
  // comparison ran one level up; only its contents are skipped.
  if (container == nullptr || dynamic_cast<kit::List*>(control) != nullptr) return;
  const kit::Rect bounds = container->GetPos();
  for (int i = 0; i < container->GetCount(); ++i) {
    kit::Control* child = container->GetItemAt(i);
    // A hidden child is skipped with its whole subtree, so a page that is not shown goes
    // unmeasured. The caller therefore has to select each page in turn.
    if (!child->IsVisible()) continue;
    const kit::Rect r = child->GetPos();
    // Touching the edge is allowed: in a parent spanning 0..920, a child ending at 920 passes and
    // one ending at 921 is reported.
    if (r.left < bounds.left || r.top < bounds.top || r.right > bounds.right ||
        r.bottom > bounds.bottom) {
      const std::u16string name = child->GetName().empty() ? child->GetText() : child->GetName();
      const std::u16string kind(child->GetClass());
      // Only the horizontal edges are printed. An entry such as "0..100 in 0..920", whose range
      // lies within the parent's, was reported for its top or bottom.
      outside.push_back(std::string(kind.begin(), kind.end()) + " \"" +
                        std::string(name.begin(), name.end()) + "\" at " + std::to_string(r.left) +
                        ".." + std::to_string(r.right) + " in " + std::to_string(bounds.left) +
                        ".." + std::to_string(bounds.right));
    }
    // The descent goes on after a report. Each level is compared with its direct parent, so a
    // control that sticks out does not by itself cause its children to be reported.
    ExpectInsideParents(child, outside);
  }
}

TEST_F(SkinLayouts, EveryShownControlOfEveryPageFitsInsideItsParent) {
  RecordingWindow window(u"ReleaseDlg.xml");
  ASSERT_TRUE(window.Create(nullptr, u"Downloader"));
  kit::PaintManager& pm = window.GetPaintManager();
  auto* pages = pm.Find<kit::TabLayout>(u"MainTablayout");
  ASSERT_NE(pages, nullptr);
  // The count comes from the layout, so a page added to the skin is checked without a change here.
  for (int page = 0; page < pages->GetCount(); ++page) {
    SCOPED_TRACE(page);
    // Selection must come before the layout pass below, and both before the walk, which reads
    // positions as they stand.
    pages->SelectItem(page);
    pm.GetRoot()->SetPos(pm.GetRoot()->GetPos());  // lays the selected page out
    std::vector<std::string> outside;
    ExpectInsideParents(pm.GetRoot(), outside);
    for (const std::string& control : outside) ADD_FAILURE() << "outside its parent: " << control;
  }
  window.DestroyWindow();
}

TEST_F(SkinLayouts, OrderHistoryWindowAndRowTemplates) {
  RecordingWindow history(u"OrdersDlg.xml");
  ASSERT_TRUE(history.Create(nullptr, u"create"));
  kit::PaintManager& pm = history.GetPaintManager();
  ExpectControls(pm, pm.GetRoot(), {u"uiLogo", u"uiTitle", u"minbtn", u"closebtn", u"Orders"});
  EXPECT_FALSE(pm.FindControl(u"closebtn")->IsEnabled());

  kit::DialogBuilder builder;
  // The builder returns a detached tree owned by the unique_ptr, so its names are searched from
  // `order.get()`; a search from the window's root would not reach them.
  std::unique_ptr<kit::Control> order = builder.Create(u"OrderItem.xml", pm);
  ASSERT_NE(order, nullptr) << builder.LastError();
  ExpectControls(pm, order.get(), {u"Time", u"Version", u"Price", u"Status", u"Handle"});
  // This row is never added to a list, so the test keeps it; being declared after `history`, it is
  // freed before the window object whose paint manager it was built with.
  std::unique_ptr<kit::Control> file = builder.Create(u"FileItem.xml", pm);
  ASSERT_NE(file, nullptr) << builder.LastError();
  ExpectControls(pm, file.get(), {u"Filename", u"Desc", u"Info", u"Progress", u"State"});
  EXPECT_EQ(pm.FindSubControlByName(file.get(), u"State")->GetText(), u"就绪");
  // The lookup returns a plain Control, and dynamic_cast passes null through, so this one check
  // fails both for a missing control and for one of another class.
  EXPECT_NE(dynamic_cast<kit::Progress*>(pm.FindSubControlByName(file.get(), u"Progress")),
            nullptr);
  auto* orders = pm.Find<kit::List>(u"Orders");
  // The move hands the row over and leaves `order` empty, which is why its controls are checked
  // before this point.
  ASSERT_TRUE(orders->Add(std::move(order)));
  EXPECT_EQ(orders->GetCount(), 1);
  history.DestroyWindow();
}

TEST_F(SkinLayouts, ServiceMenuItems) {
  RecordingWindow target(u"ReleaseDlg.xml");
  ASSERT_TRUE(target.Create(nullptr, u"Downloader"));
  kit::MenuWnd menu;
  // The menu is opened against an existing window, so `target` is created first and destroyed
  // last.
  ASSERT_TRUE(menu.Init(u"Menu.xml", kit::Point{10, 10}, target));
  kit::PaintManager& pm = menu.GetPaintManager();
  ExpectControls(pm, pm.GetRoot(), {u"Service", u"Remote", u"Unzip", u"Advice"});
  EXPECT_EQ(pm.FindControl(u"Unzip")->GetText(), u"压缩软件");
  menu.DestroyWindow();
  target.DestroyWindow();
}

}  // namespace

namespace {

// Controls a user acts on (buttons, combos, fields that take the mouse, menu items) that
// assistive technology could not name: no text and no `accname`.
void CollectUnnamed(kit::Control* control, const std::string& file,
                    std::vector<std::string>& unnamed) {
  const kit::AccessRole role = control->GetAccessRole();
  // A text field counts only when it takes the mouse; controls with roles outside this test are
  // not reported, but their children are still visited.
  const bool actedOn = role == kit::AccessRole::Button || role == kit::AccessRole::ComboBox ||
                       role == kit::AccessRole::MenuItem ||
                       (role == kit::AccessRole::TextField && control->IsMouseEnabled());
  if (actedOn && control->GetAccessName().empty()) {
    const std::u16string name = control->GetName();
    const std::u16string kind(control->GetClass());
    unnamed.push_back(file + ": " + std::string(kind.begin(), kind.end()) + " \"" +
                      kit::detail::Utf16ToUtf8(name) + "\"");
  }
  // The qualified calls run Container's own versions even where a subclass, such as a list or
  // combo, defines its own, so the walk covers the children Container itself holds. Visibility is
  // not asked, so hidden pages are included.
  if (auto* container = dynamic_cast<kit::Container*>(control))
    for (int i = 0; i < container->Container::GetCount(); ++i)
      CollectUnnamed(container->Container::GetItemAt(i), file, unnamed);
}

TEST_F(SkinLayouts, EveryControlAUserActsOnHasAName) {
  std::vector<std::string> unnamed;
  for (const char16_t* file : {u"ReleaseDlg.xml", u"OrdersDlg.xml"}) {
    RecordingWindow window(file);
    ASSERT_TRUE(window.Create(nullptr, u"names"));
    // Every page, shown or not.
    CollectUnnamed(window.GetPaintManager().GetRoot(), kit::detail::Utf16ToUtf8(file), unnamed);
    window.DestroyWindow();
  }
  // The loop's windows are gone by now; the menu and the row template both need a live one.
  RecordingWindow target(u"ReleaseDlg.xml");
  ASSERT_TRUE(target.Create(nullptr, u"names"));
  kit::MenuWnd menu;
  ASSERT_TRUE(menu.Init(u"Menu.xml", kit::Point{10, 10}, target));
  CollectUnnamed(menu.GetPaintManager().GetRoot(), "Menu.xml", unnamed);
  kit::DialogBuilder builder;
  std::unique_ptr<kit::Control> file = builder.Create(u"FileItem.xml", target.GetPaintManager());
  ASSERT_NE(file, nullptr) << builder.LastError();
  CollectUnnamed(file.get(), "FileItem.xml", unnamed);
  // The order row's button is named by the action its row offers, set with the row
  // (OrderRowTextsFor); its template has no text to check.
  menu.DestroyWindow();
  target.DestroyWindow();
  // Findings from all the layouts are gathered first and reported together, each prefixed with its
  // file name.
  for (const std::string& control : unnamed) ADD_FAILURE() << "no name: " << control;
}

}  // namespace
