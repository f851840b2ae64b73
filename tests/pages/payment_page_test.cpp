// The payment flow alone: order creation, the QR code, the scan, the payment with the download
// page it leads to, the failures on the way, and quitting while it waits.
#include <gtest/gtest.h>

#include "exec/thread_pool.h"
#include "pages/download_page.h"
#include "pages/payment_page.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/client_scenario.h"

namespace {

using nlohmann::json;
using pagetest::PageWorld;
using pagetest::WorkerThread;

// The payment page with the download page it hands paid orders to, the product document in the
// window's state as the fetch leaves it, and the choice of TestProduct's defaults.
struct PaymentWorld {
  // The runner given to the download page returns false without running its work, so a paid
  // order's files can be listed and counted while no posted download starts. The ids and the price
  // stand in for a choice made on the product page; 29.9 later appears as 29.90.
  explicit PaymentWorld(const json& scenario = testsupport::TestScenario())
      : world(scenario),
        downloads(world.Context(), [](std::function<void()>) { return false; }),
        payment(world.Context(), downloads) {
    world.state.SetProduct(json({{"code", 200}, {"data", scenario["product"]}}));
    world.state.productid = 1;
    world.state.pluginid = 11;
    world.state.price = 29.9f;
    payment.SetPollInterval(std::chrono::milliseconds(20));
  }
  ~PaymentWorld() {
    // Closing must be set before the wake, or the polling thread could find nothing changed and go
    // back to its pause, and the join would wait for it. All this happens before the members the
    // thread uses are destroyed.
    world.BeginShutdown();
    payment.WakePolling();
    payment.JoinPolling();
  }
  // The task a payment button posts, run as the task-queue worker runs it.
  std::unique_ptr<WorkerThread> Pay(pages::Payway payway) {
    // The task captures this world, so the returned worker must be destroyed first; the tests
    // declare it after the world for that reason. They pump the host while it runs, because the
    // test's thread plays the UI thread.
    return std::make_unique<WorkerThread>(world, [this, payway] {
      payment.BuildOrderDetails();
      payment.ShowPayPage(payway);
    });
  }
  // Takes the first entry of the store's list for the test user. No orders, or a reply that is no
  // array, gives an empty string, so callers check it before use.
  std::string NewestOrder() {
    json orders = world.store->Orders(pagetest::kTestUserId);
    return orders.is_array() && !orders.empty() ? orders[0].value("order_sn", "") : "";
  }

  // The order matters: both pages are built from the world's context and payment also takes
  // downloads, so members are destroyed in reverse, the world last.
  PageWorld world;
  pages::DownloadPage downloads;
  pages::PaymentPage payment;
};

TEST(PaymentPage, CreateShowTheCodeScanPayAndReachTheFileList) {
  PaymentWorld w;
  auto& host = w.world.host;
  w.payment.StartPolling();
  auto task = w.Pay(pages::Payway::Wxpay);
  ASSERT_TRUE(host.PumpUntil([&] { return task->Finished(); })) << "the payment task never ended";
  // The whole log is compared, so an extra tab switch or an early box fails here too.
  EXPECT_EQ(host.Log(), (std::vector<std::string>{"tab QRTablayout 0", "tab MainTablayout 1",
                                                  "tab QRTablayout 1"}));
  EXPECT_EQ(host.Text(u"PayStatus"), u"应付：29.90元");
  EXPECT_EQ(host.Text(u"PaywayName"), u"微信支付");
  EXPECT_EQ(host.Find(u"PaywayIcon")->GetBkImage(), u"Images/wxpay.png");
  EXPECT_EQ(host.Find(u"QRcode")->GetBkImage(), u"PayQrcode.png");
  EXPECT_TRUE(host.Controls().HasImage(u"PayQrcode.png"));
  EXPECT_EQ(host.Text(u"WaresDetail"),
            u"<f 11><c #07070d>订单详情：</c><c #ff0000>测试游戏和修改器高清材质包</c></f>");
  EXPECT_EQ(host.Text(u"Promopt"), u"付款后即可下载。");
  EXPECT_TRUE(host.Find(u"closebtn")->IsEnabled());
  const std::string orderSn = w.NewestOrder();
  ASSERT_FALSE(orderSn.empty());
  EXPECT_EQ(w.world.state.OrderSn(), orderSn);
  EXPECT_EQ(w.world.state.Payby(), "wxpay");
  EXPECT_EQ(w.world.state.pollingSuspended.load(), 0);

  w.world.store->MarkScanned(orderSn);
  // The scan must be seen before the order is marked paid; otherwise a single poll could find it
  // paid already and the scan text would never appear.
  ASSERT_TRUE(host.PumpUntil([&] { return host.Text(u"PayStatus") == u"扫码成功，请支付！"; }));
  w.world.store->MarkPaid(orderSn);
  ASSERT_TRUE(host.PumpUntil([&] { return host.BoxCount() == 1; })) << "no payment box";
  EXPECT_EQ(host.Boxes()[0].text, u"付款完成，您可以开始下载！");
  EXPECT_EQ(host.Boxes()[0].caption, u"完成");
  EXPECT_EQ(host.Boxes()[0].icon, kit::MessageIcon::None);
  EXPECT_EQ(host.TabOf(u"MainTablayout"), 2);
  EXPECT_EQ(host.TabOf(u"DownTablayout"), 1);
  EXPECT_EQ(w.downloads.FileCount(), 3);
  EXPECT_EQ(w.world.state.pollingSuspended.load(), 1);
  EXPECT_EQ(w.world.state.pollCount.load(), 0);
  const auto log = host.Log();
  // Only the tail matters now: both tabs have to switch before the box opens, so the file list is
  // already in place behind the message.
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"tab MainTablayout 2", "tab DownTablayout 1", "box 完成"}));
}

// Code 500 gets the fixed duplicate-order caption, while 403 puts its number into the caption. In
// the third case creation succeeds and the QR request answers 200, so the failure comes from
// decoding the 400 bytes and not from HTTP.
TEST(PaymentPage, CreationFailuresLeadBackToTheProductPage) {
  struct Case {
    const char* what;
    std::string createBody;
    std::string qrBody;  // empty: the store's real QR image
    std::u16string text;
    std::u16string caption;
  } cases[] = {
      {"duplicate order", R"({"code":500,"message":"您有未支付的订单","data":{}})", "",
       u"您有未支付的订单", u"重复订单"},
      {"refused", R"({"code":403,"message":"渠道已关闭","data":null})", "", u"渠道已关闭",
       u"错误代码：403"},
      {"a QR image that does not decode", "", std::string(400, 'x'),
       u"无法连接服务器，请稍后重试！", u"发生错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh world, so no canned reply or box carries over. Polling is not
    // started, which leaves the payment task as the one source of the box.
    PaymentWorld w;
    auto& host = w.world.host;
    if (!c.createBody.empty()) w.world.store->SetEndpointReply("create", 200, c.createBody);
    if (!c.qrBody.empty()) w.world.store->SetEndpointReply("qr", 200, c.qrBody);
    auto task = w.Pay(pages::Payway::Alipay);
    ASSERT_TRUE(host.PumpUntil([&] { return task->Finished(); }));
    EXPECT_EQ(host.Text(u"PayStatus"), u"获取二维码失败");
    ASSERT_EQ(host.BoxCount(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, c.text);
    EXPECT_EQ(host.Boxes()[0].caption, c.caption);
    EXPECT_EQ(host.Boxes()[0].icon, kit::MessageIcon::Error);
    EXPECT_EQ(host.TabOf(u"MainTablayout"), 0);
    EXPECT_EQ(w.world.state.pollingSuspended.load(), 1);
    EXPECT_TRUE(host.Find(u"closebtn")->IsEnabled());
    EXPECT_EQ(w.world.state.Payby(), "alipay");
  }
}

TEST(PaymentPage, AStoreErrorWhilePollingClosesTheWindowAfterItsBox) {
  PaymentWorld w;
  auto& host = w.world.host;
  // HTTP itself succeeds with 200; the error is the 404 in the body, so this tests the store's
  // refusal and not a failed connection.
  w.world.store->SetEndpointReply("status", 200,
                                  R"({"code":404,"message":"订单不存在","data":{}})");
  // The poll's answer waits until the QR code is shown: otherwise the payment's own last steps
  // (the QR code's tab) race the close, and the order of the log is not the one under test.
  w.world.store->SetStall("status", true);
  w.payment.StartPolling();
  auto task = w.Pay(pages::Payway::Wxpay);
  ASSERT_TRUE(host.PumpUntil([&] { return task->Finished(); }));
  EXPECT_EQ(host.TabOf(u"QRTablayout"), 1) << "the QR code was not shown";
  w.world.store->SetStall("status", false);
  ASSERT_TRUE(host.PumpUntil([&] { return host.CountInLog("close") == 1; }))
      << "the window was never asked to close";
  ASSERT_EQ(host.BoxCount(), 1u);
  EXPECT_EQ(host.Boxes()[0].text, u"订单不存在");
  EXPECT_EQ(host.Boxes()[0].caption, u"发生错误");
  EXPECT_EQ(host.Log().back(), "close");
  EXPECT_EQ(w.world.state.pollingSuspended.load(), 1);
}

TEST(PaymentPage, BackToTheProductPageStopsThePolling) {
  PaymentWorld w;
  auto& host = w.world.host;
  w.payment.StartPolling();
  auto task = w.Pay(pages::Payway::Wxpay);
  // Waiting for more than two polls proves that polling really runs; without it, the later check
  // for no new requests could pass with nothing ever sent.
  ASSERT_TRUE(host.PumpUntil([&] { return task->Finished() && w.world.state.pollCount > 2; }));
  w.payment.LeaveToProductPage();
  EXPECT_EQ(host.TabOf(u"MainTablayout"), 0);
  EXPECT_EQ(w.world.state.pollingSuspended.load(), 1);
  host.Pump(std::chrono::milliseconds(100));  // a request in flight may still count
  const int before = w.world.RequestCount("/game/status/");
  // 200 ms is ten intervals of 20 ms, long enough for polling that had not stopped to raise the
  // count.
  host.Pump(std::chrono::milliseconds(200));
  EXPECT_EQ(w.world.RequestCount("/game/status/"), before);
}

TEST(PaymentPage, QuitWhileTheOrderIsCreatedSendsNothingMoreAndShowsNoBox) {
  PaymentWorld w;
  w.world.store->SetStall("create", true);
  auto task = w.Pay(pages::Payway::Wxpay);
  // The quit has to meet a request in flight, so the test waits until the stalled store has
  // received it.
  ASSERT_TRUE(w.world.host.PumpUntil([&] { return w.world.RequestCount("/game/create") == 1; }))
      << "the order request never reached the store";
  w.world.BeginShutdown();
  // WaitFor runs no UI work, so the task must end through the shutdown alone, without the test's
  // thread serving it.
  ASSERT_TRUE(pagetest::WaitFor([&] { return task->Finished(); }, std::chrono::seconds(5)))
      << "the payment task still waits on the store after the quit";
  EXPECT_EQ(w.world.host.BoxCount(), 0u);
  EXPECT_TRUE(w.world.state.OrderSn().empty());
  w.world.store->SetStall("create", false);
}

TEST(PaymentPage, QuitDuringThePollingPauseEndsThePollingAtOnce) {
  PaymentWorld w;
  // With a pause of an hour, a join within ten seconds can only come from the wake. The order
  // number and the lowered flag replace the payment that would normally set polling going.
  w.payment.SetPollInterval(std::chrono::hours(1));
  w.world.state.SetOrderSn("T2026121600001");
  w.world.state.pollingSuspended = 0;
  w.payment.StartPolling();
  ASSERT_TRUE(w.world.host.PumpUntil([&] { return w.world.state.pollCount.load() == 1; }));
  // The first request has gone out; the thread now sleeps its hour unless the quit wakes it.
  w.world.state.closing = 1;
  // Only closing is set here, with no cancel and no host shutdown, so the test rests on the wake
  // itself. The world's destructor wakes and joins again, which both calls must allow.
  w.payment.WakePolling();
  pagetest::MustFinishWithin([&] { w.payment.JoinPolling(); }, std::chrono::seconds(10),
                             "the polling thread slept on after the quit");
}

}  // namespace
