// Layout files: building, lookup by name, includes and defaults, invalid files, rows from
// templates and the placement of controls.
#include <gtest/gtest.h>

#include "kit_test_support.h"

namespace {

using kittest::RecordingWindow;

// The skin belongs to the one Application object, and some tests below replace it. Setting it
// before each test gives that test the fixture files whatever ran earlier.
class Builder : public ::testing::Test {
 protected:
  void SetUp() override { kittest::UseFixtureSkin(); }
};

TEST_F(Builder, BuildsFixtureWindowAndFindsControlsWithoutCase) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"Fixture"));
  EXPECT_EQ(window.initCount, 1);
  kit::PaintManager& pm = window.GetPaintManager();
  // Lookup reaches disabled and hidden controls, and those on tab pages that are not selected: the
  // layout opens on page 2, while Orders is on page 1 and QRcode on page 0.
  for (const char16_t* name :
       {u"uiTitle", u"UITITLE", u"minbtn", u"closebtn", u"Pages", u"Version", u"Price", u"Bar",
        u"QRcode", u"Orders", u"SaveDir", u"Loading", u"Failed", u"kfbtn"}) {
    // Narrows the first three UTF-16 units for the failure message. That works because each name
    // is ASCII and at least three units long; "Bar" is exactly three.
    EXPECT_NE(pm.FindControl(name), nullptr) << std::string(name, name + 3);
  }
  EXPECT_EQ(pm.FindControl(u"NoSuchControl"), nullptr);
  EXPECT_EQ(pm.FindControl(u""), nullptr);

  // Initial states from the layout.
  EXPECT_FALSE(pm.FindControl(u"closebtn")->IsEnabled());
  EXPECT_FALSE(pm.FindControl(u"Failed")->IsVisible());
  // Page indexes count from 0, so the third page is open at first. Tests that measure or paint
  // another page select it beforehand.
  EXPECT_EQ(pm.Find<kit::TabLayout>(u"Pages")->GetCurSel(), 2);
  EXPECT_TRUE(pm.Find<kit::Edit>(u"SaveDir")->IsReadOnly());
  EXPECT_EQ(pm.Find<kit::Progress>(u"Bar")->GetValue(), 5);
  auto* version = pm.Find<kit::Combo>(u"Version");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetCount(), 1);

  // Sub-tree lookup stays inside the given control.
  kit::Control* secondTab = pm.FindControl(u"SecondTab");
  EXPECT_NE(pm.FindSubControlByName(secondTab, u"savedir"), nullptr);
  // Loading was found through the whole window above, so a null result here comes from the limit
  // to the sub-tree.
  EXPECT_EQ(pm.FindSubControlByName(secondTab, u"Loading"), nullptr);
  window.DestroyWindow();
  // No messages are pumped after DestroyWindow, so the final call must have been made by the time
  // it returns.
  EXPECT_EQ(window.finalCount, 1);
}

TEST_F(Builder, IncludeDefaultsAndFontsApply) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"Fixture"));
  kit::PaintManager& pm = window.GetPaintManager();
  // <Default name="Button"> from the included config.xml.
  EXPECT_EQ(pm.FindControl(u"kfBtn")->GetTextColor(), 0xFF112233u);
  EXPECT_EQ(pm.FindControl(u"kfBtn")->GetFontId(), 7);
  auto bold = pm.GetFont(7);
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold->bold);
  EXPECT_EQ(bold->size, 19);
  // Unknown ids fall back to the default font (id 2).
  EXPECT_EQ(pm.GetFont(12345)->size, 13);
  window.DestroyWindow();
}

TEST_F(Builder, PlacesControlsWithinTheWindow) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"Fixture"));
  kit::PaintManager& pm = window.GetPaintManager();
  // The shadow margin (10) insets the root; the title bar is 40 high; fixed sizes hold.
  EXPECT_EQ(pm.GetRoot()->GetPos(), (kit::Rect{10, 10, 410, 310}));
  // A Rect holds left, top, right and bottom, not a size: this one is 410 - 10 = 400 wide and 50 -
  // 10 = 40 high.
  EXPECT_EQ(pm.FindControl(u"TitleBar")->GetPos(), (kit::Rect{10, 10, 410, 50}));
  EXPECT_EQ(pm.FindControl(u"uiTitle")->GetPos(), (kit::Rect{10, 10, 210, 50}));
  // The two buttons sit at the right end after the stretching spacer.
  EXPECT_EQ(pm.FindControl(u"closebtn")->GetPos().right, 410);
  // The 30 pixels from here to the inner edge at 410 are the room of the close button.
  EXPECT_EQ(pm.FindControl(u"minbtn")->GetPos().right, 380);
  EXPECT_EQ(pm.FindControl(u"Loading")->GetPos().Width(), 64);
  // A hidden control takes no room: kfBtn follows the spinner directly.
  EXPECT_EQ(pm.FindControl(u"kfBtn")->GetPos().top, pm.FindControl(u"Loading")->GetPos().bottom);
  // Positions are read straight after the change, with no pumping between, so GetPos must already
  // reflect the new layout.
  pm.FindControl(u"Failed")->SetVisible(true);
  EXPECT_GT(pm.FindControl(u"kfBtn")->GetPos().top, pm.FindControl(u"Loading")->GetPos().bottom);
  window.DestroyWindow();
}

TEST_F(Builder, InvalidLayoutsAreRejected) {
  struct Case {
    const char* name;
    const char* xml;
    // Part of the message that LastError must contain; the text around it is free to differ.
    const char* error;
  };
  // Unknown elements are reported in lower case, so Gadget is expected as gadget. In the case that
  // names its line, the closing tag that does not match is the third line of the text. A second
  // element beside Window and a second control inside it are separate errors, and a Font does not
  // count as a control.
  const Case cases[] = {
      {"unknown element", "<Window><VerticalLayout><Gadget/></VerticalLayout></Window>",
       "unknown element <gadget>"},
      {"missing include", "<Window><Include source='nope.xml'/><Control/></Window>",
       "include not found: nope.xml"},
      {"malformed", "<Window><VerticalLayout></Window>", "XML error"},
      {"error names its line", "<Window>\n<VerticalLayout>\n</Window>", "XML error at line 3"},
      {"two root elements", "<Window><Control/></Window><Window/>", "more than one root element"},
      {"no element at all", "<?xml version='1.0'?>", "XML error at line 1"},
      {"no root control", "<Window><Font id='1' size='3'/></Window>", "no root control"},
      {"two root controls", "<Window><Control/><Control/></Window>", "more than one root control"},
      {"children of a leaf", "<Window><Label><Control/></Label></Window>", "cannot hold"},
      {"combo of buttons", "<Window><Combo><Button/></Combo></Window>", "ListLabelElement"},
  };
  // A new manager and builder for each case keep fonts or an error text of one case from reaching
  // the next.
  for (const Case& c : cases) {
    kit::PaintManager pm;
    kit::DialogBuilder builder;
    EXPECT_EQ(builder.CreateFromXml(c.xml, pm), nullptr) << c.name;
    EXPECT_NE(builder.LastError().find(c.error), std::string::npos)
        << c.name << ": " << builder.LastError();
  }
}

// Layout files are parsed once per skin (a list builds its row layout once per row); a new skin
// must be read afresh, its invalid files rejected rather than served from the old skin.
TEST_F(Builder, ANewSkinIsReadAfreshAndNotServedFromTheOldOne) {
  // Replaces the whole skin with the fixture files plus these two, so the same file name can carry
  // other contents from one call to the next.
  auto skinWithRow = [](const std::string& row) {
    std::map<std::string, std::string> files = kittest::FixtureFiles();
    files["Fresh.xml"] = row;
    // The part brings in a font and no control, so the Label beside the Include stays the single
    // root control.
    files["Part.xml"] = "<Window><Font id='31' size='17'/></Window>";
    kittest::UseSkin(files);
  };
  // Manager and builder are new on each call, so anything remembered between two calls has to live
  // outside both. The text "(none)" stands for a failed build.
  auto build = [](std::string* error) {
    kit::PaintManager pm;
    kit::DialogBuilder builder;
    std::unique_ptr<kit::Control> row = builder.Create(u"Fresh.xml", pm);
    *error = builder.LastError();
    return row ? row->GetText() : u"(none)";
  };
  std::string error;
  skinWithRow("<Window><Include source='Part.xml'/><Label text='first'/></Window>");
  EXPECT_EQ(build(&error), u"first") << error;
  EXPECT_EQ(build(&error), u"first") << error;  // the second row, from what was parsed
  // Same name, new contents: a cache keyed by file name alone would still answer "first" here.
  skinWithRow("<Window><Label text='second'/></Window>");
  EXPECT_EQ(build(&error), u"second") << error;
  skinWithRow("<Window><Label text='third'></Window>");
  EXPECT_EQ(build(&error), u"(none)");
  EXPECT_NE(error.find("Fresh.xml: XML error"), std::string::npos) << error;
  // The fixture files have no Fresh.xml, so the error changes from a parse failure to a layout
  // that is not found.
  kittest::UseFixtureSkin();
  EXPECT_EQ(build(&error), u"(none)");
  EXPECT_NE(error.find("layout not found: Fresh.xml"), std::string::npos) << error;
}

TEST_F(Builder, ReadsUtf8WithAByteOrderMarkAndEscapes) {
  kit::PaintManager pm;
  kit::DialogBuilder builder;
  // The three leading bytes are the UTF-8 byte order mark, which has to be skipped before the XML
  // declaration. The Chinese text is in a narrow literal, so the compiler must encode such
  // literals as UTF-8.
  const std::string xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Window><Label name=\"T\" text=\"下载 &amp; &lt;b&gt;\"/></Window>";
  std::unique_ptr<kit::Control> root = builder.CreateFromXml(xml, pm);
  ASSERT_NE(root, nullptr) << builder.LastError();
  EXPECT_EQ(root->GetText(), u"下载 & <b>");
}

TEST_F(Builder, MissingImageStillBuildsAndRenders) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"Fixture"));
  kit::Control* qr = window.GetPaintManager().FindControl(u"QRcode");
  EXPECT_EQ(qr->GetBkImage(), u"Missing/none.png");
  // The picture is on page 0 and the window opens on page 2; without this switch the paint below
  // would not reach it.
  window.GetPaintManager().Find<kit::TabLayout>(u"Pages")->SelectItem(0);
  window.ShowWindow(true);
  kittest::Pump(20);  // paints with the missing picture
  window.DestroyWindow();
}

TEST_F(Builder, RowsFromTemplateJoinTheList) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"Fixture"));
  kit::PaintManager& pm = window.GetPaintManager();
  auto* list = pm.Find<kit::List>(u"Orders");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 0);
  ASSERT_NE(list->GetHeader(), nullptr);

  for (int i = 0; i < 3; ++i) {
    kit::DialogBuilder builder;
    std::unique_ptr<kit::Control> row = builder.Create(u"Row.xml", pm);
    ASSERT_NE(row, nullptr) << builder.LastError();
    // The row is not in the window yet, so the search starts from the row itself.
    kit::Control* handle = pm.FindSubControlByName(row.get(), u"Handle");
    ASSERT_NE(handle, nullptr);
    handle->SetTag(static_cast<std::uintptr_t>(i));
    // Each row comes from the same template and so has a control called Handle; the new names
    // item_0 to item_2 let a window-wide lookup tell them apart. Adding i to '0' gives a digit for
    // values up to 9.
    handle->SetName(u"item_" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    ASSERT_TRUE(list->Add(std::move(row)));
  }
  EXPECT_EQ(list->GetCount(), 3);
  // The row at index 1 was built with i = 1, so name, tag and position agree. Indexes on either
  // side of the range give null.
  EXPECT_EQ(pm.FindSubControlByName(list->GetItemAt(1), u"item_1")->GetTag(), 1u);
  EXPECT_EQ(list->GetItemAt(3), nullptr);
  EXPECT_EQ(list->GetItemAt(-1), nullptr);
  // The row template's font joined the window's table.
  EXPECT_TRUE(pm.GetFont(100)->underline);
  // Rows stack under the 24-pixel header with their template height.
  pm.Find<kit::TabLayout>(u"Pages")->SelectItem(1);
  const kit::Rect listPos = list->GetPos();
  EXPECT_EQ(list->GetItemAt(0)->GetPos().top, listPos.top + 24);
  EXPECT_EQ(list->GetItemAt(1)->GetPos().top, listPos.top + 24 + 36);

  // A click on a row's button reaches the window as a click of that button.
  auto* handle = dynamic_cast<kit::Button*>(pm.FindControl(u"item_2"));
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(handle->Activate());
  // The size is asserted before the first element is read; Activate has already delivered the
  // click, without pumping.
  ASSERT_EQ(window.clicks.size(), 1u);
  EXPECT_EQ(window.clicks[0], u"item_2");

  // More rows than fit: they scroll, and the last one can be brought fully into view.
  for (int i = 0; i < 10; ++i) {
    kit::DialogBuilder builder;
    ASSERT_TRUE(list->Add(builder.Create(u"Row.xml", pm)));
  }
  kit::Control* last = list->GetItemAt(list->GetCount() - 1);
  EXPECT_GT(last->GetPos().bottom, listPos.bottom);
  // 1 << 20 lies far beyond the content, so the position is cut back to the end, where the last
  // row's bottom meets the list's.
  list->SetScrollPos(1 << 20);
  EXPECT_EQ(last->GetPos().bottom, listPos.bottom);
  EXPECT_GT(list->GetScrollPos(), 0);

  // Clearing removes the rows and resets the scroll position but keeps the header, which is not
  // counted as an item. The row pointers taken above are not used after this.
  list->RemoveAll();
  EXPECT_EQ(list->GetScrollPos(), 0);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_NE(list->GetHeader(), nullptr);
  EXPECT_EQ(pm.FindControl(u"item_2"), nullptr);
  window.DestroyWindow();
}

TEST_F(Builder, MissingLayoutShowsTheBoxAndExitsWithOne) {
  // The recording presenter keeps the boxes for inspection, and the exit handler collects the
  // codes, so the test can go on past each fatal error.
  auto presenter = std::make_shared<kit::RecordingPresenter>();
  kit::SetMessageBoxPresenter(presenter);
  std::vector<int> exits;
  kit::Application::Instance()->SetFatalExitHandler([&](int code) { exits.push_back(code); });

  // One file is absent from the skin, the other is present but has an unknown element. Both must
  // end alike: a box, an exit code, no window and no init call.
  for (const char16_t* file : {u"Absent.xml", u"Broken.xml"}) {
    auto files = kittest::FixtureFiles();
    files["Broken.xml"] = "<Window><Nonsense/></Window>";
    kittest::UseSkin(files);
    RecordingWindow window(file);
    EXPECT_FALSE(window.Create(nullptr, u"x"));
    EXPECT_FALSE(window.IsWindow());
    EXPECT_EQ(window.initCount, 0);
  }
  // Asserted, because the boxes are read by index below, in the order of the file names in the
  // loop.
  ASSERT_EQ(presenter->Count(), 2u);
  const kit::MessageBoxRequest box = presenter->Boxes()[0];
  EXPECT_EQ(box.text, u"加载资源文件失败：Absent.xml");
  EXPECT_EQ(box.caption, u"Duilib");
  EXPECT_EQ(box.icon, kit::MessageIcon::Error);
  EXPECT_EQ(box.buttons, kit::MessageButtons::Ok);
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(presenter->Boxes()[1].text, u"加载资源文件失败：Broken.xml");
  EXPECT_EQ(exits, (std::vector<int>{1, 1}));

  // The handler refers to the local vector of exit codes, so it must be gone before this function
  // returns. The presenter is shared too, and a fresh one starts without these boxes.
  kit::Application::Instance()->SetFatalExitHandler(nullptr);
  kit::SetMessageBoxPresenter(std::make_shared<kit::RecordingPresenter>());
}

TEST(SkinArchive, RejectsBytesThatAreNoZip) {
  EXPECT_FALSE(kit::Application::Instance()->SetSkinZip("not a zip archive at all"));
  // Holds even when earlier tests in the same process had set a skin: a rejected archive leaves
  // none in force. The fixture skin is therefore put back below.
  EXPECT_FALSE(kit::Application::Instance()->HasSkin());
  EXPECT_FALSE(kit::Application::Instance()->SetSkinZip(""));
  kittest::UseFixtureSkin();
  EXPECT_TRUE(kit::Application::Instance()->HasSkin());
  // Either separator reaches the same file.
  EXPECT_TRUE(kit::Application::Instance()->ReadSkinFile("Common\\MenuShadow.png"));
  EXPECT_FALSE(kit::Application::Instance()->ReadSkinFile("Common/Nope.png"));
}

}  // namespace
