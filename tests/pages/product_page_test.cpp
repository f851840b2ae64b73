// The product page alone: the product fetch's outcomes on the controls and in the order the
// window sees them, the choice and its price, and the carousel.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pages/product_page.h"
#include "platform/text.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/client_scenario.h"
#ifndef _WIN32
#include "tests/support/test_proxy.h"
#endif

namespace {

using nlohmann::json;
using pagetest::PageWorld;

// The page with its fetch thread, joined at the end as the window's teardown does.
struct ProductWorld {
  explicit ProductWorld(const json& scenario = testsupport::TestScenario())
      : world(scenario), page(world.Context()) {}
  ~ProductWorld() {
    world.BeginShutdown();
    page.AbandonFetch();  // as the window's shutdown does
    page.JoinFetch();
  }
  // Starts the fetch and waits until it has ended: the page shown, or the window asked to close.
  bool FetchAndWait() {
    page.StartFetch();
    return world.host.PumpUntil([&] {
      return world.host.CountInLog("tab MainTablayout 0") > 0 || world.host.CountInLog("close") > 0;
    });
  }
  PageWorld world;
  pages::ProductPage page;
};

std::string ProductReply(const json& data) {
  return json({{"code", 200}, {"message", "ok"}, {"data", data}}).dump();
}

TEST(ProductPage, ReplyVariantsOnTheControls) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;  // on TestProduct
    bool slides;
    bool wxpay;
    bool plugins;
    std::u16string price;  // after the window's re-reading of the choice
  } cases[] = {
      {"the whole product", [](json&) {}, true, true, true, u"29.90"},
      {"no slides, WeChat Pay not offered, no plugins",
       [](json& p) {
         p["slides"] = json::array();
         p["options"] = {{"wxpay", false}, {"alipay", true}};
         p.erase("plugins");
       },
       false, false, false, u"19.90"},
      {"wxpay false but alipay missing keeps both; a string id is skipped",
       [](json& p) {
         p["options"] = {{"wxpay", false}};
         p["items"] = json::parse(R"([{"id": "7", "product": "字符串", "price": 1},
                                      {"id": 3, "product": "甲", "price": 5, "default": true}])");
       },
       true, true, true, u"15.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json scenario = testsupport::TestScenario();
    c.change(scenario["product"]);
    ProductWorld w(scenario);
    ASSERT_TRUE(w.FetchAndWait()) << "the fetch never ended";
    auto& host = w.world.host;
    EXPECT_EQ(host.TabOf(u"MainTablayout"), 0);
    EXPECT_TRUE(host.Find(u"closebtn")->IsEnabled());
    EXPECT_EQ(host.Text(u"Name"), u"测试游戏和修改器");
    EXPECT_EQ(host.Text(u"Gift"), u"高清材质包");
    EXPECT_EQ(host.Text(u"Help"), u"付款后即可下载。");
    EXPECT_TRUE(host.Find(u"GiftFlags")->IsVisible());
    EXPECT_EQ(host.Controls().Find<kit::Combo>(u"Plugins")->GetCount(), c.plugins ? 2 : 0);
    EXPECT_EQ(host.Find(u"ToWxpay")->IsVisible(), c.wxpay);
    EXPECT_TRUE(host.Find(u"ToAlipay")->IsVisible());
    EXPECT_EQ(host.TimerRunning(pages::kSlideTimer), c.slides);
    EXPECT_FALSE(host.Find(u"ToHistory")->IsVisible());
    EXPECT_EQ(host.CountInLog("history"), 0);
    EXPECT_EQ(host.BoxCount(), 0u);
    EXPECT_EQ(w.world.RequestCount("/game"), 1);
    // The window re-reads the choice on each "itemselect"; with no window the test does it.
    w.page.ReadSelection();
    EXPECT_EQ(host.Text(u"Price"), c.price);
  }
}

// A name longer than its label ends with "…" there; the whole of it can still be read, in the
// label's tool tip.
TEST(ProductPage, ALongNameCanBeReadWholeInItsToolTip) {
  json scenario = testsupport::TestScenario();
  std::string title;
  while (title.size() < 2400 * 3) title += "一段很长的商品说明，";
  scenario["product"]["title"] = title;
  ProductWorld w(scenario);
  ASSERT_TRUE(w.FetchAndWait()) << "the fetch never ended";
  const std::u16string whole = platform::FromUtf8(title) + u"和修改器";
  EXPECT_EQ(w.world.host.Find(u"Name")->GetToolTip(), whole);
}

TEST(ProductPage, EarlierOrdersShowTheHistoryButtonAndOpenTheHistory) {
  json scenario = testsupport::TestScenario();
  scenario["orders"] = json::array({{{"order_sn", "H0000000001"},
                                     {"hwid", pagetest::kTestUserId},
                                     {"productid", 1},
                                     {"pluginid", 0},
                                     {"payby", "wxpay"},
                                     {"price", 19.9},
                                     {"title", "T"},
                                     {"status", 0},
                                     {"create_at", "2026-12-01 10:00:00"}}});
  ProductWorld w(scenario);
  ASSERT_TRUE(w.FetchAndWait());
  ASSERT_TRUE(w.world.host.PumpUntil([&] { return w.world.host.CountInLog("history") == 1; }))
      << "the history window was never asked for";
  EXPECT_TRUE(w.world.host.Find(u"ToHistory")->IsVisible());
}

// 4 MiB of store text: "商品" and a number, again and again.
std::string LongMessage() {
  std::string text;
  for (int i = 0; text.size() < (4U << 20); ++i) text += "商品" + std::to_string(i % 10);
  return text;
}

// Its first 500 characters.
std::u16string LongMessageHead() {
  std::u16string head;
  for (int i = 0; head.size() < 500; ++i) {
    head += u"商品";
    head += static_cast<char16_t>(u'0' + i % 10);
  }
  head.resize(500);
  return head;
}

TEST(ProductPage, FailuresAreReportedBeforeTheWindowCloses) {
  json mismatch = testsupport::TestProduct();
  mismatch["verify"] = 1;
  mismatch["history"] = json::array({{{"order_sn", "A0000000001"}, {"status", 0}}});
  struct Case {
    const char* what;
    int httpStatus;
    std::string body;
    int requests;
    std::u16string text;
    std::u16string caption;
    std::vector<std::string> log;  // what the window was asked for, in order
  } cases[] = {
      {"verify mismatch: the page first, then the box",
       200,
       ProductReply(mismatch),
       1,
       u"数据验证失败，请稍后重试！",
       u"发生错误",
       {"tab MainTablayout 0", "timer 2019 on", "box 发生错误", "close"}},
      {"refusal, not repeated",
       200,
       R"({"code":500,"message":"商品已下架"})",
       1,
       u"商品已下架",
       u"发生错误",
       {"box 发生错误", "close"}},
      {"a refusal of 4 MiB: the box shows the head a person reads",
       200,
       R"({"code":500,"message":")" + LongMessage() + R"("})",
       1,
       LongMessageHead() + u"…",
       u"发生错误",
       {"box 发生错误", "close"}},
      {"five failed attempts",
       502,
       "bad gateway, try later",
       5,
       u"无法连接服务器，请稍后重试！",
       u"发生未知错误",
       {"box 发生未知错误", "close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProductWorld w;
    w.world.store->SetEndpointReply("game", c.httpStatus, c.body);
    ASSERT_TRUE(w.FetchAndWait());
    ASSERT_TRUE(w.world.host.PumpUntil([&] { return w.world.host.CountInLog("close") == 1; }));
    w.page.JoinFetch();
    EXPECT_EQ(w.world.host.Log(), c.log);
    ASSERT_EQ(w.world.host.BoxCount(), 1u);
    EXPECT_EQ(w.world.host.Boxes()[0].text, c.text);
    EXPECT_EQ(w.world.host.Boxes()[0].caption, c.caption);
    EXPECT_EQ(w.world.host.Boxes()[0].icon, kit::MessageIcon::Error);
    EXPECT_TRUE(w.world.host.Find(u"closebtn")->IsEnabled());
    EXPECT_EQ(w.world.RequestCount("/game"), c.requests);
  }
}

TEST(ProductPage, QuitWhileTheFetchWaitsForItsBoxEndsTheThread) {
  ProductWorld w;
  w.world.requestFrame.baseUrl = "https://127.0.0.1:1";  // five quick refusals, then a box
  w.page.StartFetch();
  // The test's thread runs no UI work: after its attempts the fetch waits for the UI thread.
  ASSERT_TRUE(
      pagetest::WaitFor([&] { return w.world.host.QueuedWork() > 0; }, std::chrono::seconds(30)))
      << "the fetch never handed anything to the UI thread";
  w.world.BeginShutdown();
  pagetest::MustFinishWithin([&] { w.page.JoinFetch(); }, std::chrono::seconds(10),
                             "the fetch thread and the UI thread wait for each other");
  EXPECT_EQ(w.world.host.BoxCount(), 0u);
}

// The proxy of these tests is a Linux program of the test support (POSIX sockets); the network
// paths they walk are the same libcurl on Windows.
#ifndef _WIN32
// Behind a proxy that accepts and never answers, every try ends at its limit and the last
// within the fetch's budget: the box names the time-out, and nothing reaches the proxy after.
TEST(ProductPage, ASilentNetworkEndsWithinTheBudgetWithItsCause) {
  testsupport::TestProxy silent(testsupport::TestProxy::Mode::Silent);
  ProductWorld w;
  w.world.requestFrame.proxy = silent.Url();
  w.world.requestFrame.limits.connect = std::chrono::milliseconds(300);
  w.world.requestFrame.limits.wholeTry = std::chrono::milliseconds(600);
  w.world.requestFrame.limits.firstPause = std::chrono::milliseconds(100);
  w.world.requestFrame.limits.productBudget = std::chrono::milliseconds(2000);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(w.FetchAndWait());
  w.page.JoinFetch();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000 + 700))
      << "a try outlived the fetch's budget";
  ASSERT_EQ(w.world.host.BoxCount(), 1u);
  EXPECT_EQ(w.world.host.Boxes()[0].text, u"连接服务器超时，请检查网络连接和代理设置后重试！");
  // Pauses of 0.1, 0.2 and 0.4 s after tries of 0.3 s: the fifth would end after the budget.
  EXPECT_GE(silent.Connections(), 3);
  EXPECT_LE(silent.Connections(), 4);
  EXPECT_EQ(w.world.RequestCount("/game"), 0);
}

// The loading page gives up after its minute: the try in flight is cancelled, no other begins
// and no box comes later.
TEST(ProductPage, AnAbandonedFetchEndsAtOnceWithoutAWord) {
  testsupport::TestProxy silent(testsupport::TestProxy::Mode::Silent);
  ProductWorld w;
  w.world.requestFrame.proxy = silent.Url();  // the program's own limits: tries of 10 s
  w.page.StartFetch();
  ASSERT_TRUE(
      pagetest::WaitFor([&] { return silent.Connections() == 1; }, std::chrono::seconds(10)))
      << "the first try never reached the proxy";
  w.page.AbandonFetch();
  pagetest::MustFinishWithin([&] { w.page.JoinFetch(); }, std::chrono::seconds(5),
                             "the abandoned fetch went on");
  w.world.host.Pump(std::chrono::milliseconds(50));
  EXPECT_EQ(w.world.host.BoxCount(), 0u);
  EXPECT_EQ(w.world.host.CountInLog("close"), 0);
  EXPECT_EQ(silent.Connections(), 1);
}

// A proxy that comes up 1.5 s after the client (a blip, a Wi-Fi that reconnects) is met by the
// tries' growing pauses of the program (1 s, then 2 s).
TEST(ProductPage, AProxyThatComesUpLateStillLeadsToTheProductPage) {
  testsupport::TestProxy proxy(testsupport::TestProxy::Mode::Relay, /*listenLater=*/true);
  ProductWorld w;
  w.world.requestFrame.proxy = proxy.Url();
  w.world.requestFrame.limits = net::kNetworkLimits;
  std::thread comesUp([&proxy] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the outage itself
    proxy.Listen();
  });
  const bool ended = w.FetchAndWait();
  comesUp.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(w.world.host.TabOf(u"MainTablayout"), 0);
  EXPECT_EQ(w.world.host.BoxCount(), 0u);
  EXPECT_EQ(w.world.RequestCount("/game"), 1);
}

#endif  // _WIN32

TEST(ProductPage, CarouselWalksTheSlidesWrapsAndKeepsAPictureForANonText) {
  json scenario = testsupport::TestScenario();
  scenario["product"]["slides"] = json::array({"slide0.jpg", "slide1.jpg", 7});
  ProductWorld w(scenario);
  ASSERT_TRUE(w.FetchAndWait());
  std::vector<std::u16string> shown;
  for (int tick = 0; tick < 4; ++tick) {
    w.page.OnSlideTimer();
    shown.push_back(w.world.host.Find(u"Slide")->GetForeImage());
  }
  EXPECT_EQ(shown[0], u"file='Images\\Header\\slide1.jpg'");
  EXPECT_EQ(shown[1], u"file='Images\\Header\\slide1.jpg'");  // 7 is no picture name
  EXPECT_EQ(shown[2], u"file='Images\\Header\\slide0.jpg'");
  EXPECT_EQ(shown[3], u"file='Images\\Header\\slide1.jpg'");
  w.page.StopSlides();
  EXPECT_FALSE(w.world.host.TimerRunning(pages::kSlideTimer));
}

}  // namespace
