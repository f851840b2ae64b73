// Returning users: the order history window and its two requests, and the service menu.
#include <gtest/gtest.h>

#include <cstdio>

#include "identity/identity.h"
#include "pages/order_view.h"
#include "tests/app/frame_harness.h"
#include "tests/support/comma_locale.h"

namespace {

using apptest::FrameHarness;
using apptest::PumpUntil;
using nlohmann::json;
using testsupport::TestHistory;

// The store holds these orders for the test's machine and lists them as its history; the
// automatic opening of the history window is answered by closing it at once, so the test
// thread keeps the loop.
FrameHarness::Options WithHistory() {
  FrameHarness::Options options;
  options.closeHistoryWindows = true;
  json orders = json::array();
  // The orders must carry the user id that the harness will report, and that id comes from the
  // fingerprint in these options. A test that changes the fingerprint afterwards would leave the
  // seeded orders belonging to another machine.
  const std::string hwid = identity::MakeUserId(options.fingerprint);
  // The store lists the newest order first: seed them oldest first.
  for (json order : TestHistory()) {
    order["hwid"] = hwid;
    // Inserting at the front reverses the list: A, B, C is seeded as C, B, A. Listed newest first
    // it reads A, B, C again, so row i of the window is entry i of TestHistory().
    orders.insert(orders.begin(), order);
  }
  options.scenario["orders"] = orders;
  return options;
}

// The product reply carries TestHistory() plus an entry without a status, as a store may send.
FrameHarness::Options WithIncompleteHistory() {
  FrameHarness::Options options;
  options.closeHistoryWindows = true;
  options.prepareStore = [](testsupport::DemoStore& store) {
    json data = apptest::TestProduct();
    data["history"] = TestHistory();
    // The extra entry goes last, so the complete entries keep their indices and this one is
    // reached through item_3.
    data["history"].push_back(
        {{"order_sn", "H0000000009"}, {"payby", "wxpay"}, {"price", 5}, {"title", "无状态"}});
    // The canned reply replaces the store's own answer to the product request. It has to be in
    // place before the window sends that request, hence the prepareStore hook.
    store.SetEndpointReply("game", 200, json({{"code", 200}, {"data", data}}).dump());
  };
  return options;
}

// Builds the history window without its modal run so that its rows can be read.
struct OpenView {
  // The window frees its own object when it is destroyed, so the view is held as a plain pointer
  // and never deleted here.
  explicit OpenView(CFrameWnd& frame) : view(new COrderView(frame, frame.State())) {
    view->Create(&frame, u"create");
  }
  ~OpenView() {
    if (view->IsWindow()) view->DestroyWindow();  // deletes the object
  }
  kit::Control* Row(int i) {
    auto* list = view->GetPaintManager().Find<kit::List>(u"Orders");
    return list != nullptr ? list->GetItemAt(i) : nullptr;
  }
  std::u16string Text(int row, std::u16string_view name) {
    // The search starts at the row because names such as Status and Price repeat in each row. A
    // control that is not found yields a marker text, so a comparison fails with a readable
    // message instead of a null dereference.
    kit::Control* control = view->GetPaintManager().FindSubControlByName(Row(row), name);
    return control != nullptr ? control->GetText() : u"<missing>";
  }
  COrderView* view;
};

// Runs a test under a decimal-comma locale when one is installed: the figures must not follow it.
void NoteWithoutCommaLocale(const testsupport::CommaLocale& comma) {
  // A machine without such a locale still runs the test: this prints a note and skips nothing.
  if (!comma.Active()) {
    std::printf(
        "no decimal-comma locale is installed (scripts/setup generates de_DE.UTF-8): "
        "the figures are checked under the C locale only\n");
  }
}

TEST(History, RowsShowStatusAndAction) {
  // Declared before the harness, the locale is in force while the window is built and until after
  // it is torn down. Formatting that followed it would give "12,00" where "12.00" is expected.
  testsupport::CommaLocale comma;
  NoteWithoutCommaLocale(comma);
  FrameHarness h(WithHistory());
  ASSERT_TRUE(h.WaitForProductPage());
  // The button is polled separately, since waiting for the product page says nothing about when
  // the button becomes visible.
  EXPECT_TRUE(PumpUntil([&] { return h.Find(u"ToHistory")->IsVisible(); }));
  OpenView open(h.Frame());
  EXPECT_EQ(open.Text(0, u"Status"), u"<c #1473e6>已支付</c>");
  EXPECT_EQ(open.Text(0, u"item_0"), u"去下载");
  EXPECT_EQ(open.Text(0, u"Price"), u"12.00");
  EXPECT_EQ(open.Text(0, u"Time"), u"2026-12-01 10:00:00");
  // Unpaid and being paid are told apart by the status text and its colour markup, yet both rows
  // offer the same pay button. Only the paid row offers the download.
  EXPECT_EQ(open.Text(1, u"Status"), u"<c #ff0000>未支付</c>");
  EXPECT_EQ(open.Text(1, u"item_1"), u"去支付");
  EXPECT_EQ(open.Text(2, u"Status"), u"正在支付");
  EXPECT_EQ(open.Text(2, u"item_2"), u"去支付");
  kit::Control* handle = open.view->GetPaintManager().FindControl(u"item_1");
  ASSERT_NE(handle, nullptr);
  // The button holds its row index twice, in its name and in its tag: item_1 has tag 1.
  EXPECT_EQ(handle->GetTag(), 1u);
  EXPECT_TRUE(open.view->GetPaintManager().FindControl(u"closebtn")->IsEnabled());
}

TEST(History, PayingAnUnpaidOrderOpensItsPaymentPage) {
  testsupport::CommaLocale comma;
  NoteWithoutCommaLocale(comma);
  FrameHarness h(WithHistory());
  ASSERT_TRUE(h.WaitForProductPage());
  {
    OpenView open(h.Frame());
    // The harness looks up names in the main window only, so the click is sent through the history
    // window's own paint manager. The enclosing block ends the view before the main window is
    // waited on.
    open.view->GetPaintManager().SendNotify(open.view->GetPaintManager().FindControl(u"item_1"),
                                            kit::kNotifyClick);
  }
  ASSERT_TRUE(PumpUntil([&] { return h.TabOf(u"QRTablayout") == 1; }));
  EXPECT_EQ(h.Text(u"WaresDetail"), u"<f 11><c #07070d>订单详情：</c><c #ff0000>T</c></f>");
  EXPECT_EQ(h.Text(u"PayStatus"), u"应付：19.90元");
  EXPECT_EQ(h.Text(u"PaywayName"), u"微信支付");
}

TEST(History, DownloadingAPaidOrderFetchesItsFiles) {
  FrameHarness h(WithHistory());
  ASSERT_TRUE(h.WaitForProductPage());
  // The reply is set before the click that triggers the request. Its file address points back into
  // the demo store, so the download needs no outside network.
  h.Store().SetEndpointReply(
      "status", 200,
      json({{"code", 200},
            {"data",
             {{"status", 2},
              {"files", json::array({{{"name", "本体"},
                                      {"file", "game.bin"},
                                      {"url", h.Store().FileUrl("game.bin")}}})}}}})
          .dump());
  // A nonzero start makes the later check for 0 prove a reset, rather than a counter that never
  // moved.
  h.Frame().State().pollCount = 42;
  {
    OpenView open(h.Frame());
    open.view->GetPaintManager().SendNotify(open.view->GetPaintManager().FindControl(u"item_0"),
                                            kit::kNotifyClick);
  }
  ASSERT_TRUE(PumpUntil([&] { return h.TabOf(u"DownTablayout") == 1; }));
  EXPECT_EQ(h.TabOf(u"MainTablayout"), 2);
  EXPECT_EQ(h.Frame().FileCount(), 1);
  EXPECT_EQ(h.Frame().State().pollCount.load(), 0);
  EXPECT_EQ(h.Frame().State().pollingSuspended.load(), 1);
  EXPECT_EQ(h.Frame().State().OrderSn(), "H0000000002");
}

TEST(History, BadIndicesAndIncompleteEntries) {
  FrameHarness h(WithIncompleteHistory());
  ASSERT_TRUE(h.WaitForProductPage());
  auto& state = h.Frame().State();
  const std::string before = state.OrderSn();
  h.Frame().SendMessage(pages::kWmHistoryPay, 99, 0);
  // As an unsigned parameter, -1 becomes the largest value. The handler must reject it whether it
  // reads the index as negative or as far too large.
  h.Frame().SendMessage(pages::kWmHistoryPay, static_cast<kit::WParam>(-1), 0);
  EXPECT_EQ(state.OrderSn(), before);
  // Both values are set to the opposite of what is expected below, so the checks can only pass if
  // the handler writes them.
  state.pollingSuspended = 0;
  state.pollCount = 7;
  // A bad index is not ignored entirely here, unlike for payment: polling is suspended and the
  // count goes from 7 to 0, while the order number stays. The checks follow without pumping, so
  // this must be done before SendMessage returns.
  h.Frame().SendMessage(pages::kWmHistoryDownload, static_cast<kit::WParam>(-1), 0);
  EXPECT_EQ(state.pollingSuspended.load(), 1);
  EXPECT_EQ(state.pollCount.load(), 0);
  EXPECT_EQ(state.OrderSn(), before);

  // An entry without a status only closes the window.
  {
    OpenView open(h.Frame());
    open.view->GetPaintManager().SendNotify(open.view->GetPaintManager().FindControl(u"item_3"),
                                            kit::kNotifyClick);
  }
  // There is no event to wait for when nothing should happen, so the loop runs for a fixed time to
  // let any stray message or reply arrive first.
  apptest::Pump(100);
  EXPECT_EQ(h.TabOf(u"MainTablayout"), 0);
  EXPECT_EQ(state.OrderSn(), before);
}

TEST(History, MalformedFileListRepliesAreReportedNeverFollowed) {
  FrameHarness h(WithHistory());
  ASSERT_TRUE(h.WaitForProductPage());
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"no data", R"({"code":200,"message":"ok"})"},
      {"data not an object", R"({"code":200,"message":"ok","data":[2]})"},
      {"status as a string", R"({"code":200,"data":{"status":"2","files":[]}})"},
      {"status 1 (scanned, not paid)", R"({"code":200,"data":{"status":1,"files":[]}})"},
      {"files missing", R"({"code":200,"data":{"status":2}})"},
      {"files not an array", R"({"code":200,"data":{"status":2,"files":{"a":1}}})"},
      {"an HTML error page", "<html><body><h1>502 Bad Gateway</h1></body></html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing per case keeps the count below from including boxes of the case before.
    h.Boxes().Clear();
    h.Store().SetEndpointReply("status", 200, c.body);
    h.Frame().SendMessage(pages::kWmHistoryDownload, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return h.Boxes().Count() >= 2; }))
        << "the not-accepted boxes never came";
    ASSERT_TRUE(PumpUntil([&] { return h.TabOf(u"MainTablayout") == 0; }))
        << "the window stayed on the download page";
    const auto boxes = h.Boxes().Boxes();
    // The wait above accepts two or more boxes; this exact check catches a surplus one.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"看看");
    // Widening byte by byte is correct only because each body in the table is plain ASCII. A case
    // with other characters would need real UTF-8 decoding.
    EXPECT_EQ(boxes[0].text, std::u16string(c.body.begin(), c.body.end()));
    EXPECT_EQ(boxes[1].caption, u"发生未知错误");
    EXPECT_EQ(boxes[1].text, u"订单信息错误，请重新启动程序或者联系客服解决。");
    EXPECT_EQ(boxes[1].icon, kit::MessageIcon::Error);
    EXPECT_EQ(h.Frame().State().pollingSuspended.load(), 1);
    EXPECT_EQ(h.Frame().FileCount(), 0);
  }
}

TEST(History, RowAndButtonReadTheStatusTheSameWay) {
  FrameHarness::Options options;
  options.closeHistoryWindows = true;
  options.prepareStore = [](testsupport::DemoStore& store) {
    json data = apptest::TestProduct();
    // The number 2.5 is treated as paid, like 2, while the text "2" is not taken as a number and
    // leaves the row at payment.
    data["history"] = json::array({{{"order_sn", "H0000000025"},
                                    {"payby", "wxpay"},
                                    {"price", 7},
                                    {"title", "2.5"},
                                    {"status", 2.5},
                                    {"productid", 1},
                                    {"pluginid", 0}},
                                   {{"order_sn", "H0000000026"},
                                    {"payby", "wxpay"},
                                    {"price", 7},
                                    {"title", "text"},
                                    {"status", "2"},
                                    {"productid", 1},
                                    {"pluginid", 0}}});
    store.SetEndpointReply("game", 200, json({{"code", 200}, {"data", data}}).dump());
  };
  FrameHarness h(options);
  ASSERT_TRUE(h.WaitForProductPage());
  // An empty file array is a valid answer and still leads to the download page, unlike a missing
  // one.
  h.Store().SetEndpointReply(
      "status", 200,
      json({{"code", 200}, {"data", {{"status", 2}, {"files", json::array()}}}}).dump());
  {
    OpenView open(h.Frame());
    EXPECT_EQ(open.Text(0, u"item_0"), u"去下载");
    EXPECT_EQ(open.Text(1, u"item_1"), u"去支付");
    open.view->GetPaintManager().SendNotify(open.view->GetPaintManager().FindControl(u"item_0"),
                                            kit::kNotifyClick);
  }
  // "去下载" downloads: the order's files are fetched, no payment is started.
  ASSERT_TRUE(PumpUntil([&] { return h.TabOf(u"DownTablayout") == 1; }))
      << "the paid-looking row did not lead to the download page";
  EXPECT_EQ(h.TabOf(u"MainTablayout"), 2);
  EXPECT_EQ(h.RequestCount("/game/create"), 0);
}

std::unique_ptr<kit::MenuCommand> Command(std::u16string_view name) {
  auto command = std::make_unique<kit::MenuCommand>();
  // copy writes no terminating zero, so the name relies on the rest of the buffer being zero
  // already.
  name.copy(command->name, std::min<std::size_t>(name.size(), 255));
  return command;
}

TEST(ServiceMenu, ItemsOpenOnlyTheStoresWebLinks) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  for (const char16_t* item : {u"Service", u"advice", u"Remote", u"Unzip", u"Other"}) {
    // release() gives up ownership: the raw pointer travels in the message and the test must not
    // free it.
    h.Frame().SendMessage(kit::kWmMenuCommand,
                          reinterpret_cast<kit::WParam>(Command(item).release()), 0);
  }
  // A null command must be tolerated and open nothing.
  h.Frame().SendMessage(kit::kWmMenuCommand, 0, 0);
  // Service and Advice open the same link, unchanged; the empty remote and the file: link
  // open nothing.
  const auto opened = h.Opener().Opened();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], u"https://127.0.0.1/帮助?q=客服");
  EXPECT_EQ(opened[1], opened[0]);
}

TEST(ServiceMenu, EachServiceButtonPlacesTheMenuUnderItself) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  std::vector<kit::Control*> buttons;
  // The three buttons share one name: walk the tree for all of them.
  std::function<void(kit::Control*)> walk = [&](kit::Control* control) {
    if (control == nullptr) return;
    if (control->GetName() == u"kfBtn") buttons.push_back(control);
    if (auto* container = dynamic_cast<kit::Container*>(control)) {
      for (int i = 0; i < container->GetCount(); ++i) walk(container->GetItemAt(i));
    }
  };
  walk(h.Frame().GetPaintManager().GetRoot());
  ASSERT_GE(buttons.size(), 3u);
  for (kit::Control* button : buttons) {
    // Buttons on pages that are not showing are passed over, so only those on the current page are
    // clicked.
    if (!button->IsVisibleOnScreen()) continue;
    h.Click(button);
    kit::MenuWnd* menu = h.Frame().MenuWindow();
    ASSERT_NE(menu, nullptr);
    const kit::Rect at = button->GetPos();
    // The button's position is relative to the client area and the menu's is in screen
    // coordinates. With the client area at (100, 200), a button whose left is 10 and bottom is 40
    // puts the menu at (110, 240).
    const kit::Point expected = h.Frame().ClientToScreen({at.left, at.bottom});
    const kit::Rect placed = menu->GetWindowRect();
    EXPECT_EQ(placed.left, expected.x);
    EXPECT_EQ(placed.top, expected.y);
  }
}

}  // namespace
