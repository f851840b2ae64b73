// The accessibility tree every backend publishes, built from layouts and read as a listener
// would: the role, name, value and states of each control in a state of its own, what is left
// out, and the changes the window is told of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access_tree.h"
#include "input_router.h"
#include "kit/kit.h"
#include "recording_window.h"
#include "utf.h"

namespace {

using kit::AccessChange;
using kit::AccessRole;

// Texts are compared as UTF-8 so that a failure message shows readable characters.
std::string U8(const std::u16string& s) { return kit::detail::Utf16ToUtf8(s); }

// Holds one manager over a recording window and a log of the changes it announces. A test builds
// its layout with Build, acts on the controls, then reads the tree or the log.
class AccessTree : public ::testing::Test {
 protected:
  // Parses the layout, hands the root to the manager and gives it a client area of 400 by 300,
  // which the bounds and hit tests rely on. The failure check is an EXPECT because gtest's ASSERT
  // macros cannot be used in a function that returns a value.
  kit::Control* Build(const char* xml) {
    kit::DialogBuilder builder;
    std::unique_ptr<kit::Control> root = builder.CreateFromXml(xml, manager);
    EXPECT_NE(root, nullptr) << builder.LastError();
    manager.AttachRoot(std::move(root));
    manager.SetClientRect(kit::Rect{0, 0, 400, 300});
    // Set last, so the log starts without whatever building and the first layout announce. The
    // name is copied at once, because a control that reports Gone may not exist when the log is
    // read.
    manager.SetAccessObserver([this](const kit::Control& c, AccessChange change) {
      changes.push_back({c.GetName(), change});
    });
    return manager.GetRoot();
  }
  // Members are destroyed in reverse order, so the log goes before the manager. Without this, a
  // change announced while the manager takes its controls down would be written to a dead vector.
  void TearDown() override { manager.SetAccessObserver(nullptr); }
  kit::Control* C(const char16_t* name) { return manager.FindControl(name); }

  struct Change {
    std::u16string control;
    AccessChange change;
    friend bool operator==(const Change&, const Change&) = default;
  };
  kittest::RecordingWindow window;  // not created: it only records the notifications
  // Declared after the window it points to, so the window is built first and outlives it.
  kit::PaintManager manager{&window};
  std::vector<Change> changes;
};

// One control of a layout, set into a state, as the tree reports it.
struct Case {
  const char* what;
  const char* xml;  // the control, named "x", inside a vertical layout
  // Runs once the control is attached and laid out; null when the layout alone gives the wanted
  // state.
  void (*prepare)(kit::Control&);
  AccessRole role;
  const char16_t* name;
  const char16_t* value;
  kit::AccessStates states;
};

// Takes pointers to the flags and sets those; the others keep their defaults.
// States({&S::focusable, &S::disabled}) therefore also demands that focused or invisible is not
// reported.
kit::AccessStates States(std::initializer_list<bool kit::AccessStates::*> on) {
  kit::AccessStates s;
  for (auto flag : on) s.*flag = true;
  return s;
}

using S = kit::AccessStates;

// A label without accname is named by its text and has no value; with accname, that becomes the
// name and the text moves to the value, as in "价格" with ¥29.90. An accrole replaces the role that
// comes from the kind of control, unless the word is unknown.
TEST_F(AccessTree, EachControlReportsItsRoleNameValueAndStates) {
  // The progress bar stands at 85 of 200, which is 42.5 per cent, and must read 42%: the fraction
  // is dropped, not rounded up. A button loses focusable with tabstop="false" but gets it back
  // with autofocus="true", and keeps it while disabled or hidden. A combo with nothing chosen has
  // an empty value.
  const Case cases[] = {
      {"a button is named by its text", R"(<Button name="x" text="微信支付"/>)", nullptr,
       AccessRole::Button, u"微信支付", u"", States({&S::focusable})},
      {"a button without text by the skin", R"(<Button name="x" accname="关闭" tooltip="关闭"/>)",
       nullptr, AccessRole::Button, u"关闭", u"", States({&S::focusable})},
      {"a disabled button", R"(<Button name="x" text="开始下载" enabled="false"/>)", nullptr,
       AccessRole::Button, u"开始下载", u"", States({&S::focusable, &S::disabled})},
      {"a button out of the Tab order", R"(<Button name="x" text="状态" tabstop="false"/>)",
       nullptr, AccessRole::Button, u"状态", u"", S{}},
      {"a button's mark-up is not read out", R"(<Button name="x" showhtml="true"/>)",
       [](kit::Control& c) { c.SetText(u"<c #ff0000>应付金额：<b>68.00</b>元</c>"); },
       AccessRole::Button, u"应付金额：68.00元", u"", States({&S::focusable})},
      {"a label is named by its text", R"(<Label name="x" text="产品："/>)", nullptr,
       AccessRole::Label, u"产品：", u"", S{}},
      {"a named label holds its text as value", R"(<Label name="x" accname="价格"/>)",
       [](kit::Control& c) { c.SetText(u"¥29.90"); }, AccessRole::Label, u"价格", u"¥29.90", S{}},
      {"a picture named by the skin", R"(<Control name="x" accname="支付二维码"/>)", nullptr,
       AccessRole::Picture, u"支付二维码", u"", S{}},
      {"a bar holds its share done", R"(<Progress name="x" accname="下载进度" min="0" max="200"/>)",
       [](kit::Control& c) { static_cast<kit::Progress&>(c).SetValue(85); },
       AccessRole::ProgressBar, u"下载进度", u"42%", S{}},
      {"a combo holds its chosen entry",
       R"(<Combo name="x" accname="购买版本"><ListLabelElement text="标准版"/><ListLabelElement text="豪华版"/></Combo>)",
       [](kit::Control& c) { static_cast<kit::Combo&>(c).SelectItem(1); }, AccessRole::ComboBox,
       u"购买版本", u"豪华版", States({&S::focusable, &S::expandable})},
      {"a combo with the focus",
       R"(<Combo name="x" accname="限速"><ListLabelElement text="不限速"/></Combo>)",
       [](kit::Control& c) { c.GetManager()->Input().SetFocus(&c); }, AccessRole::ComboBox, u"限速",
       u"", States({&S::focusable, &S::focused, &S::expandable})},
      {"a read-only field holds its text",
       R"(<Edit name="x" accname="下载文件到" readonly="true" mouse="false" text="/home/a/下载"/>)",
       nullptr, AccessRole::TextField, u"下载文件到", u"/home/a/下载", States({&S::readOnly})},
      {"a hidden control inside a shown one",
       R"(<HorizontalLayout visible="false"><Button name="x" text="历史订单"/></HorizontalLayout>)",
       nullptr, AccessRole::Button, u"历史订单", u"", States({&S::focusable, &S::invisible})},
      {"a list takes the focus to scroll", R"(<List name="x"><ListLabelElement text="1"/></List>)",
       nullptr, AccessRole::List, u"", u"", States({&S::focusable})},
      {"a layout is left out", R"(<HorizontalLayout name="x"/>)", nullptr, AccessRole::None, u"",
       u"", S{}},
      {"a button used as a line of text reads as text, mark-up taken out",
       R"(<Button name="x" accrole="label" tabstop="false" showhtml="true"/>)",
       [](kit::Control& c) { c.SetText(u"<c #ff0000>应付：73.00元</c>"); }, AccessRole::Label,
       u"应付：73.00元", u"", S{}},
      {"a logo in a button's clothes is a picture",
       R"(<Button name="x" accname="程序标志" accrole="picture" tabstop="false"/>)", nullptr,
       AccessRole::Picture, u"程序标志", u"", S{}},
      {"a text that takes the focus on arrival is focusable though Tab passes it",
       R"(<Button name="x" text="获取支付二维码中" accrole="label" tabstop="false" autofocus="true"/>)",
       nullptr, AccessRole::Label, u"获取支付二维码中", u"", States({&S::focusable})},
      {"an unknown accrole leaves the kind's role", R"(<Button name="x" text="返回" accrole="x"/>)",
       nullptr, AccessRole::Button, u"返回", u"", States({&S::focusable})},
      {"a column head is a column header",
       R"(<List><ListHeader><ListHeaderItem name="x" text="文件名"/></ListHeader></List>)", nullptr,
       AccessRole::ColumnHeader, u"文件名", u"", S{}},
      {"a spinner is a busy indicator, still until started",
       R"(<Loading name="x" accname="正在加载"/>)", nullptr, AccessRole::BusyIndicator, u"正在加载",
       u"", S{}},
      {"a menu", R"(<Menu name="x" accname="在线客服"><MenuElement text="联系客服"/></Menu>)",
       nullptr, AccessRole::Menu, u"在线客服", u"", S{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string xml = std::string("<Window><VerticalLayout>") + c.xml +
                            "<Button name=\"other\" text=\"o\"/></VerticalLayout></Window>";
    // A manager for this case alone, so that neither the focus nor a control named "x" is left
    // over from the case before.
    kit::PaintManager local(&window);
    kit::DialogBuilder builder;
    std::unique_ptr<kit::Control> root = builder.CreateFromXml(xml, local);
    ASSERT_NE(root, nullptr) << builder.LastError();
    local.AttachRoot(std::move(root));
    local.SetClientRect(kit::Rect{0, 0, 400, 300});
    kit::Control* x = local.FindControl(u"x");
    ASSERT_NE(x, nullptr);
    // Comes after attaching because a step may need the manager: the focus case reaches it through
    // the control.
    if (c.prepare) c.prepare(*x);
    EXPECT_EQ(x->GetAccessRole(), c.role);
    EXPECT_EQ(U8(x->GetAccessName()), U8(c.name));
    EXPECT_EQ(U8(x->GetAccessValue()), U8(c.value));
    // Compared as words, so a failure names the states that differ.
    EXPECT_EQ(U8(kit::detail::DescribeAccessStates(x->GetAccessStates())),
              U8(kit::detail::DescribeAccessStates(c.states)));
  }
}

// The tree a listener walks: layouts left out, their controls under the nearest control in the
// tree, hidden pages absent, bounds cut to what the list shows; the focus and hit-testing.
TEST_F(AccessTree, LayoutsAreLeftOutAndHiddenPagesAbsent) {
  // The three parts are 30, 60 and 40 high, 130 in all, which leaves the lower part of the 300
  // high window empty. The list has room for one row of 30 and a third of the next.
  Build(R"(<Window><VerticalLayout>
    <HorizontalLayout height="30">
      <Label text="价格：" width="60"/><Label name="Price" accname="价格" text="¥29.90" width="100"/>
      <Button name="minbtn" accname="最小化" width="30"/>
    </HorizontalLayout>
    <TabLayout name="tabs" height="60">
      <HorizontalLayout><Button name="ToWxpay" text="微信支付" width="100"/></HorizontalLayout>
      <HorizontalLayout><Button name="PrevUI" text="返回" width="100"/></HorizontalLayout>
    </TabLayout>
    <List name="Orders" height="40">
      <ListContainerElement height="30"><Label text="a.zip" width="80"/>
        <Progress name="bar" accname="下载进度" value="50" width="80"/></ListContainerElement>
      <ListContainerElement height="30"><Label text="b.zip" width="80"/></ListContainerElement>
    </List>
  </VerticalLayout></Window>)");
  // Indentation follows the accessibility tree, not the nesting of controls: the price labels sit
  // inside layouts but stand at the margin, while the bar is two steps in, under its row and the
  // list. "返回" is missing because its page is not the selected one.
  EXPECT_EQ(U8(kit::detail::DescribeAccessTree(manager.GetRoot())),
            "label \"价格：\"\n"
            "label \"价格\" = ¥29.90\n"
            "button \"最小化\" [focusable]\n"
            "button \"微信支付\" [focusable]\n"
            "list \"\" [focusable]\n"
            "  list item \"\"\n"
            "    label \"a.zip\"\n"
            "    progress bar \"下载进度\" = 50%\n"
            "  list item \"\"\n"
            "    label \"b.zip\"\n");
  kit::Control* bar = C(u"bar");
  // The row is a container, yet it has a role of its own, so the climb from the bar stops there.
  EXPECT_EQ(kit::detail::AccessParent(*bar)->GetAccessRole(), AccessRole::ListItem);
  EXPECT_EQ(kit::detail::AccessParent(*C(u"ToWxpay")), nullptr) << "under the window";
  // The second row is cut by the list's bottom edge: only what shows counts.
  const kit::Rect list = C(u"Orders")->GetPos();
  const std::vector<kit::Control*> rows = kit::detail::AccessChildren(*C(u"Orders"));
  ASSERT_EQ(rows.size(), 2u);
  // Measured from the list's top, the second row spans 30 to 60 in a body of 40, so its bottom is
  // reported as 40.
  EXPECT_EQ(kit::detail::AccessBounds(*rows[1]).bottom, list.bottom);
  // The point also lies in the row and in the list; the innermost control wins.
  EXPECT_EQ(kit::detail::AccessHitTest(manager.GetRoot(),
                                       kit::Point{bar->GetPos().left + 2, bar->GetPos().top + 1}),
            bar);
  // Inside the client area but below the 130 that the controls take up. The layouts that cover it
  // are not in the tree, so nothing is hit.
  EXPECT_EQ(kit::detail::AccessHitTest(manager.GetRoot(), kit::Point{399, 299}), nullptr);

  // The same tree as a backend reads it, through the seam.
  kit::detail::ControlAccessTree seam([this] { return manager.GetRoot(); }, nullptr);
  // Null stands for the window, matching the null parent above. Its five children are two labels,
  // two buttons and the list.
  EXPECT_EQ(seam.Children(nullptr).size(), 5u);
  EXPECT_EQ(seam.Children(C(u"Orders")), rows);
  const kit::detail::AccessInfo info = seam.Info(*bar);
  EXPECT_EQ(info.role, AccessRole::ProgressBar);
  // The range carries plain numbers beside the text "50%"; the maximum of 100 is the default, as
  // the layout sets none.
  ASSERT_TRUE(info.range.has_value());
  EXPECT_EQ(info.range->value, 50);
  EXPECT_EQ(info.range->max, 100);
  // The first row fits the list completely, so nothing is cut from the bar's bounds.
  EXPECT_EQ(info.bounds, bar->GetPos());
  // The default action of a button is a click, and it reaches the window under the control's name
  // like a user's click.
  EXPECT_TRUE(seam.DoDefaultAction(*C(u"minbtn")));
  EXPECT_EQ(window.clicks, std::vector<std::u16string>{u"minbtn"});
  EXPECT_FALSE(seam.DoDefaultAction(*bar)) << "a bar has nothing to press";

  // Another page: its controls replace the first page's.
  static_cast<kit::TabLayout*>(C(u"tabs"))->SelectItem(1);
  const std::u16string tree = kit::detail::DescribeAccessTree(manager.GetRoot());
  EXPECT_EQ(tree.find(u"微信支付"), std::u16string::npos);
  EXPECT_NE(tree.find(u"button \"返回\""), std::u16string::npos);
  // Done after the page change, since "PrevUI" was on the hidden page until then.
  manager.Input().SetFocus(C(u"PrevUI"));
  EXPECT_EQ(kit::detail::AccessFocus(manager.GetRoot()), C(u"PrevUI"));
}

// A list of a row model is read as the rows it shows, in their order, whatever control shows
// each one: the row controls it keeps spare are not in the tree (they once were, with empty
// bounds, after the model's rows had scrolled by).
TEST_F(AccessTree, ARowModelListsTheRowsInViewInTheirOrder) {
  // A body of 100 over rows of 30 is never filled evenly, so there is a partly visible row at one
  // edge or both.
  Build(R"(<Window><VerticalLayout><List name="Orders" height="100"/></VerticalLayout></Window>)");
  auto* list = manager.Find<kit::List>(u"Orders");
  // makeRow supplies blank controls and bindRow writes the index into whichever control is to show
  // that row. The text therefore tells which model row a control stands for at the moment, however
  // often it has been reused.
  auto rowsFrom = [](int count) {
    kit::List::RowModel model;
    model.count = count;
    model.makeRow = [] { return std::make_unique<kit::ListLabelElement>(); };  // 30 high
    model.bindRow = [](kit::Control& row, int index) {
      row.SetText(u"row " + kit::detail::Utf8ToUtf16(std::to_string(index)));
    };
    return model;
  };
  // The first row in view is scroll / 30 and the last is (scroll + 99) / 30, both rounded down. At
  // 45 that is 1 and 144 / 30 = 4; at the bottom, 29900 gives 996 and 29999 gives 999. The order
  // of the cases matters: they share one list, so each starts with the controls as the previous
  // one left them.
  const struct {
    const char* what;
    int count;
    int scroll;
    std::vector<std::string> names;
  } cases[] = {
      {"the top: four rows reach into a body of 100",
       1000,
       0,
       {"row 0", "row 1", "row 2", "row 3"}},
      {"a row in: row 4 on the control that showed row 0",
       1000,
       30,
       {"row 1", "row 2", "row 3", "row 4"}},
      {"half a row in: rows 1 and 4 cut by the edges",
       1000,
       45,
       {"row 1", "row 2", "row 3", "row 4"}},
      {"ten rows in, past every control's first row",
       1000,
       300,
       {"row 10", "row 11", "row 12", "row 13"}},
      {"the bottom", 1000, 1000 * 30 - 100, {"row 996", "row 997", "row 998", "row 999"}},
      {"back to the top", 1000, 0, {"row 0", "row 1", "row 2", "row 3"}},
      {"fewer rows than controls", 2, 0, {"row 0", "row 1"}},
  };
  // No case has this count, so the first one always sets a model.
  int count = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The model is replaced only when the count changes. Setting it for each case could start with
    // fresh controls and hide mistakes in the order of reused ones.
    if (c.count != count) {
      ASSERT_TRUE(list->SetRowModel(rowsFrom(c.count)));
      count = c.count;
    }
    // Follows the model, because the position refers to the rows of the one now in place.
    list->SetScrollPos(c.scroll);
    std::vector<std::string> names;
    for (kit::Control* row : kit::detail::AccessChildren(*list)) {
      EXPECT_EQ(row->GetAccessRole(), AccessRole::ListItem);
      // A spare control that slipped into the tree would show up here with empty bounds.
      EXPECT_FALSE(kit::detail::AccessBounds(*row).IsEmpty()) << U8(row->GetText());
      names.push_back(U8(row->GetText()));
    }
    // Compares the whole sequence, so an extra, missing or misplaced row fails.
    EXPECT_EQ(names, c.names);
  }
}

// A combo's entries are read in its drop-down's list, not under the combo, where they have no
// place on the screen.
TEST_F(AccessTree, ComboEntriesAreNotChildrenOfTheCombo) {
  Build(R"(<Window><VerticalLayout>
    <Combo name="Version" accname="购买版本"><ListLabelElement text="标准版"/></Combo>
  </VerticalLayout></Window>)");
  EXPECT_TRUE(kit::detail::AccessChildren(*C(u"Version")).empty());
  // Nothing has opened the combo, and the text says so: an expandable control that is not expanded
  // reads as collapsed.
  EXPECT_EQ(U8(kit::detail::DescribeAccessTree(manager.GetRoot())),
            "combo box \"购买版本\" [focusable collapsed]\n");
}

// A window is called by the caption it shows: the first label in its caption band.
TEST_F(AccessTree, TheCaptionNamesTheWindow) {
  // The logo comes first in the band but has the role of a picture, so it must be passed over for
  // the label behind it.
  Build(R"(<Window><VerticalLayout>
    <HorizontalLayout height="50">
      <Button name="uiLogo" accname="程序标志" accrole="picture" width="24"/>
      <Label name="uiTitle" text="我的订单" width="100"/>
    </HorizontalLayout>
    <Label text="订单详情" height="30"/>
  </VerticalLayout></Window>)");
  // The caller decides what counts as caption. The title's row begins at 0 and is in; "订单详情"
  // begins at 50 and is out.
  auto band = [](const kit::Rect& r) { return r.top < 50; };
  EXPECT_EQ(U8(kit::detail::CaptionText(manager.GetRoot(), band)), "我的订单");
  // With no band the result is empty; it does not fall back to a label elsewhere in the window.
  auto none = [](const kit::Rect&) { return false; };
  EXPECT_EQ(U8(kit::detail::CaptionText(manager.GetRoot(), none)), "");
}

// What the window is told as the user and the program change the controls.
TEST_F(AccessTree, ChangesAreAnnounced) {
  Build(R"(<Window><VerticalLayout>
    <Label name="Price" accname="价格"/><Label name="Name"/>
    <Button name="ToWxpay" text="微信支付"/>
    <Combo name="Version" accname="购买版本"><ListLabelElement name="e1" text="标准版"/><ListLabelElement name="e2" text="豪华版"/></Combo>
    <Progress name="bar"/>
  </VerticalLayout></Window>)");
  // The same call gives two kinds of change: this label has an accname, so its text is its value,
  // while the next one is named by its text and reports Name.
  C(u"Price")->SetText(u"¥29.90");
  C(u"Name")->SetText(u"游戏");
  manager.Input().SetFocus(C(u"ToWxpay"));
  // Choosing an entry here also moves the focus to the combo, so this one call accounts for four
  // changes: the entry selected, the button losing the focus, the combo gaining it, and the
  // combo's new value.
  static_cast<kit::Combo*>(C(u"Version"))->SelectItem(1, true);
  static_cast<kit::Progress*>(C(u"bar"))->SetValue(30);
  static_cast<kit::Progress*>(C(u"bar"))->SetValue(30);  // unchanged: nothing to tell
  // The focus has already left this button, so disabling and hiding it add one change each and no
  // second FocusLost.
  C(u"ToWxpay")->SetEnabled(false);
  C(u"ToWxpay")->SetVisible(false);
  // The order is part of the check: a backend hears that the old control lost the focus before the
  // new one has it. Seven effective calls make these ten entries, four of them from the combo.
  const std::vector<Change> expected = {
      {u"Price", AccessChange::Value},       {u"Name", AccessChange::Name},
      {u"ToWxpay", AccessChange::Focus},     {u"e2", AccessChange::Selected},
      {u"ToWxpay", AccessChange::FocusLost}, {u"Version", AccessChange::Focus},
      {u"Version", AccessChange::Value},     {u"bar", AccessChange::Value},
      {u"ToWxpay", AccessChange::Enabled},   {u"ToWxpay", AccessChange::Hidden}};
  // Must stop the test on a mismatch, since the loop indexes both lists by the expected size.
  ASSERT_EQ(changes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(U8(changes[i].control), U8(expected[i].control)) << i;
    EXPECT_EQ(changes[i].change, expected[i].change) << i;
  }
  // A control that goes says so, so a backend drops what it holds of it.
  changes.clear();
  static_cast<kit::Combo*>(C(u"Version"))->RemoveAll();
  ASSERT_FALSE(changes.empty());
  // Only the last change is fixed; what the combo announces before its entry goes is left open.
  EXPECT_EQ(changes.back().change, AccessChange::Gone);
}

}  // namespace
