// Where the focus goes when the user arrives at a page, so that a screen reader has something
// true to say: the page's `autofocus` control, else the first of its Tab order; a page switch
// leaves a focus alone that was not on the page that went; Tab goes on from a text that took the
// focus on arrival though Tab passes it by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_router.h"
#include "kit/kit.h"
#include "recording_window.h"
#include "utf.h"

namespace {

using kit::AccessChange;
using kit::detail::Key;
using kit::detail::KeyEvent;

std::string U8(const std::u16string& s) { return kit::detail::Utf16ToUtf8(s); }

constexpr char kLayout[] = R"(<Window><VerticalLayout>
  <HorizontalLayout height="40"><Button name="minbtn" accname="最小化" width="30"/></HorizontalLayout>
  <TabLayout name="tabs" selectedid="0">
    <VerticalLayout name="product">
      <Combo name="Version" accname="购买版本" height="30"><ListLabelElement text="标准版"/></Combo>
      <Button name="ToWxpay" text="微信支付" height="30"/>
    </VerticalLayout>
    <VerticalLayout name="pay">
      <Button name="PrevUI" text="返回" height="30"/>
      <Button name="PayStatus" text="获取支付二维码中" accrole="label" tabstop="false" autofocus="true" height="30"/>
      <Button name="Other" text="其他" height="30"/>
    </VerticalLayout>
    <VerticalLayout name="waiting">
      <Button name="Busy" text="忙" autofocus="true" enabled="false" height="30"/>
      <Button name="Next" text="下一步" height="30"/>
    </VerticalLayout>
    <VerticalLayout name="empty"><Label text="什么也没有" height="30"/></VerticalLayout>
  </TabLayout>
</VerticalLayout></Window>)";

class ArrivalFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::DialogBuilder builder;
    std::unique_ptr<kit::Control> root = builder.CreateFromXml(kLayout, manager);
    ASSERT_NE(root, nullptr) << builder.LastError();
    manager.AttachRoot(std::move(root));
    manager.SetClientRect(kit::Rect{0, 0, 300, 300});
    manager.SetAccessObserver([this](const kit::Control& c, AccessChange change) {
      if (change == AccessChange::Focus) focusTold.push_back(U8(c.GetName()));
    });
  }
  void TearDown() override { manager.SetAccessObserver(nullptr); }
  kit::Control* C(const char16_t* name) { return manager.FindControl(name); }
  std::string Focused() {
    kit::Control* c = manager.Input().Focused();
    return c ? U8(c->GetName()) : "-";
  }
  void Select(int page) { manager.Find<kit::TabLayout>(u"tabs")->SelectItem(page); }

  kittest::RecordingWindow window;  // not created: it only records the notifications
  kit::PaintManager manager{&window};
  std::vector<std::string> focusTold;
};

TEST_F(ArrivalFocus, APageTakesTheFocusFromThePageThatWent) {
  struct Step {
    const char* what;
    const char16_t* focusFirst;  // null: leave the focus as the last step left it
    int page;
    const char* focused;
  };
  const Step steps[] = {
      {"the page's autofocus text wins over the first of its Tab order", u"ToWxpay", 1,
       "PayStatus"},
      {"without one the first of the Tab order takes it", nullptr, 0, "Version"},
      {"a disabled autofocus control is passed by", nullptr, 2, "Next"},
      {"a page with nothing to focus leaves none", nullptr, 3, "-"},
      {"a focus on no page stays where it is", u"minbtn", 1, "minbtn"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.focusFirst) {
      ASSERT_TRUE(manager.Input().SetFocus(C(s.focusFirst)));
    }
    focusTold.clear();
    Select(s.page);
    EXPECT_EQ(Focused(), s.focused);
    // A reader is told of the arrival, once.
    const std::vector<std::string> told =
        std::string(s.focused) == "-" || (s.focusFirst && U8(s.focusFirst) == s.focused)
            ? std::vector<std::string>{}
            : std::vector<std::string>{s.focused};
    EXPECT_EQ(focusTold, told);
  }
}

TEST_F(ArrivalFocus, TabGoesOnFromATextThatTookTheFocus) {
  KeyEvent tab;
  tab.key = Key::Tab;
  ASSERT_TRUE(manager.Input().SetFocus(C(u"ToWxpay")));
  Select(1);
  ASSERT_EQ(Focused(), "PayStatus");
  EXPECT_TRUE(manager.Input().OnKey(tab));
  EXPECT_EQ(Focused(), "Other");
  // Tab passes the text by once the focus has left it.
  EXPECT_TRUE(manager.Input().OnKey(tab));
  EXPECT_EQ(Focused(), "minbtn");
  EXPECT_TRUE(manager.Input().OnKey(tab));
  EXPECT_EQ(Focused(), "PrevUI");
  EXPECT_TRUE(manager.Input().OnKey(tab));
  EXPECT_EQ(Focused(), "Other");

  ASSERT_TRUE(manager.Input().SetFocus(C(u"PayStatus")));
  tab.shift = true;
  EXPECT_TRUE(manager.Input().OnKey(tab));
  EXPECT_EQ(Focused(), "PrevUI");
}

TEST_F(ArrivalFocus, TheFirstUsefulControlOfAWindow) {
  EXPECT_EQ(U8(kit::detail::FirstUsefulControl(manager.GetRoot())->GetName()), "minbtn");
  EXPECT_EQ(kit::detail::FirstUsefulControl(C(u"empty")), nullptr) << "a hidden page";
  // Arriving tells the focus; arriving again where the focus already is does not move it.
  EXPECT_TRUE(manager.Input().FocusOnArrival(C(u"product")));
  EXPECT_EQ(Focused(), "Version");
  focusTold.clear();
  manager.Input().AnnounceFocus();
  EXPECT_EQ(focusTold, std::vector<std::string>{"Version"});
}

}  // namespace
