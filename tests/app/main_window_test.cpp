// The main window against the demo store: the product fetch with its outcomes, the product page,
// the close confirmation and the loading time-out.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/app/frame_harness.h"

namespace {

using apptest::FrameHarness;
using apptest::PumpUntil;
using nlohmann::json;

json Reply(json data, json code = 200) {
  json reply = {{"code", code}, {"message", "ok"}};
  if (!data.is_null()) reply["data"] = std::move(data);
  return reply;
}

TEST(ProductFetch, SuccessFillsAndShowsTheProductPage) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  EXPECT_TRUE(h.Find(u"closebtn")->IsEnabled());
  EXPECT_EQ(h.Text(u"Name"), u"测试游戏和修改器");
  // The preselected version (19.9) plus the preselected plugin (10), summed in 32-bit floats.
  EXPECT_EQ(h.Text(u"Price"), u"29.90");
  EXPECT_EQ(h.Frame().State().productid.load(), 1);
  EXPECT_EQ(h.Frame().State().pluginid.load(), 11);
  EXPECT_EQ(h.Text(u"Gift"), u"高清材质包");
  EXPECT_TRUE(h.Find(u"GiftFlags")->IsVisible());
  EXPECT_FALSE(h.Find(u"ToHistory")->IsVisible());  // no earlier orders
  EXPECT_EQ(h.Boxes().Count(), 0u);
  EXPECT_EQ(h.RequestCount("/game"), 1);
  // The form carries the user id, the fingerprint (spaces as %20) and the game id.
  const auto requests = h.Store().Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].body.rfind("hwid=" + h.UserId() + "&verify=Test%20CPU", 0), 0u);
}

TEST(ProductFetch, OutcomesOfOtherReplies) {
  struct Case {
    const char* what;
    int httpStatus;
    std::string body;
    int expectedRequests;
    std::u16string boxText;
    std::u16string caption;
  } cases[] = {
      {"refusal is shown and not repeated", 200, R"({"code":500,"message":"商品已下架"})", 1,
       u"商品已下架", u"发生错误"},
      {"items as an object fails five times", 200,
       Reply({{"title", "t"},
              {"slides", json::array()},
              {"items", json::object()},
              {"options", json::object()}})
           .dump(),
       5, u"无法连接服务器，请稍后重试！", u"发生未知错误"},
      {"server error fails five times", 502, "bad gateway, try later", 5,
       u"无法连接服务器，请稍后重试！", u"发生未知错误"},
      {"code as a string fails", 200, R"({"code":"200","message":"x","data":{}})", 5,
       u"无法连接服务器，请稍后重试！", u"发生未知错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameHarness::Options options;
    options.prepareStore = [&c](testsupport::DemoStore& store) {
      store.SetEndpointReply("game", c.httpStatus, c.body);
    };
    FrameHarness h(options);
    // Five tries wait 1 + 2 + 4 + 8 s between them, as the program does, so that a blip of the
    // network is met: the box comes after about fifteen seconds.
    ASSERT_TRUE(PumpUntil([&] { return h.Boxes().Count() >= 1; }, 40000));
    const auto box = h.Boxes().Boxes()[0];
    EXPECT_EQ(box.text, c.boxText);
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.icon, kit::MessageIcon::Error);
    EXPECT_EQ(box.owner, &h.Frame());
    // After the box the window closes without asking.
    ASSERT_TRUE(PumpUntil([&] { return !h.Frame().IsWindow(); }));
    EXPECT_EQ(h.RequestCount("/game"), c.expectedRequests);
    EXPECT_EQ(h.Boxes().Count(), 1u);
  }
}

TEST(ProductFetch, CodeAsFloatCounts) {
  FrameHarness::Options options;
  options.prepareStore = [](testsupport::DemoStore& store) {
    store.SetEndpointReply("game", 200,
                           json({{"code", 200.0}, {"data", apptest::TestProduct()}}).dump());
  };
  FrameHarness h(options);
  ASSERT_TRUE(h.WaitForProductPage());
  EXPECT_EQ(h.Boxes().Count(), 0u);
}

// Looks at the window at the moment a box is shown (the window closes right after it).
class SnapshotPresenter : public kit::MessageBoxPresenter {
 public:
  explicit SnapshotPresenter(FrameHarness& h) : h_(h) {}
  kit::MessageResult Present(const kit::MessageBoxRequest& request) override {
    boxes.push_back(request);
    tabAtBox = h_.TabOf(u"MainTablayout");
    historyVisibleAtBox = h_.Find(u"ToHistory")->IsVisible();
    return kit::MessageResult::Ok;
  }
  std::vector<kit::MessageBoxRequest> boxes;  // UI thread only
  int tabAtBox = -1;
  bool historyVisibleAtBox = true;

 private:
  FrameHarness& h_;
};

TEST(ProductFetch, VerifyMismatchShowsItsBoxAfterThePageAndOpensNoHistory) {
  json data = apptest::TestProduct();
  data["verify"] = 1;
  data["history"] = json::array({{{"order_sn", "A0000000001"},
                                  {"payby", "wxpay"},
                                  {"price", 1},
                                  {"title", "t"},
                                  {"status", 0}}});
  FrameHarness::Options options;
  options.prepareStore = [&data](testsupport::DemoStore& store) {
    store.SetEndpointReply("game", 200, json({{"code", 200}, {"data", data}}).dump());
  };
  FrameHarness h(options);
  auto presenter = std::make_shared<SnapshotPresenter>(h);
  kit::SetMessageBoxPresenter(presenter);  // no event has run yet: no box can have been shown
  ASSERT_TRUE(PumpUntil([&] { return !h.Frame().IsWindow(); }));
  ASSERT_EQ(presenter->boxes.size(), 1u);
  EXPECT_EQ(presenter->boxes[0].text, u"数据验证失败，请稍后重试！");
  EXPECT_EQ(presenter->boxes[0].caption, u"发生错误");
  EXPECT_EQ(presenter->tabAtBox, 0);  // the page was filled and selected before the box
  EXPECT_FALSE(presenter->historyVisibleAtBox);
  apptest::Pump(100);
  EXPECT_EQ(presenter->boxes.size(), 1u);  // and no history window came up
}

std::u16string SelectedText(FrameHarness& h, std::u16string_view combo) {
  auto* list = dynamic_cast<kit::Combo*>(h.Find(combo));
  return list != nullptr ? list->GetText() : u"<missing>";
}

TEST(ProductPage, SelectionRulesAndPaymentButtons) {
  json product = apptest::TestProduct();
  product["items"] = json::parse(R"([
    {"id": "7", "product": "字符串编号", "price": 1},
    {"id": 3, "product": "甲", "price": 5, "default": true},
    {"id": 4, "product": "乙", "price": 19.9, "default": true}
  ])");
  product.erase("plugins");
  product["options"] = {{"wxpay", false}};
  json scenario = apptest::TestScenario();
  scenario["product"] = product;
  FrameHarness::Options options;
  options.scenario = scenario;
  FrameHarness h(options);
  ASSERT_TRUE(h.WaitForProductPage());
  EXPECT_EQ(SelectedText(h, u"Version"), u"乙");                            // the last default wins
  EXPECT_EQ(dynamic_cast<kit::Combo*>(h.Find(u"Version"))->GetCount(), 2);  // string id skipped
  EXPECT_EQ(h.Frame().State().productid.load(), 4);
  EXPECT_EQ(h.Frame().State().pluginid.load(), -1);  // no plugins at all
  EXPECT_EQ(h.Text(u"Price"), u"19.90");
  // wxpay false but alipay missing: both buttons stay.
  EXPECT_TRUE(h.Find(u"ToWxpay")->IsVisible());
  EXPECT_TRUE(h.Find(u"ToAlipay")->IsVisible());
}

TEST(ProductPage, CarouselWalksTheSlidesAndWraps) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  std::vector<std::u16string> shown;
  for (int tick = 0; tick < 4; ++tick) {
    h.Frame().Product().OnSlideTimer();
    shown.push_back(h.Find(u"Slide")->GetForeImage());
  }
  EXPECT_EQ(shown[0], u"file='Images\\Header\\slide1.jpg'");
  EXPECT_EQ(shown[1], u"file='Images\\Header\\slide2.jpg'");
  EXPECT_EQ(shown[2], u"file='Images\\Header\\slide0.jpg'");
  EXPECT_EQ(shown[3], u"file='Images\\Header\\slide1.jpg'");
}

TEST(MainWindow, CloseAsksFirstAndNoKeepsEverything) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  h.Boxes().SetDefaultYesNoAnswer(kit::MessageResult::No);
  h.Click(u"closebtn");
  ASSERT_EQ(h.Boxes().Count(), 1u);
  EXPECT_EQ(h.Boxes().Boxes()[0].text, u"确定退出程序 ？");
  EXPECT_EQ(h.Boxes().Boxes()[0].caption, u"提示");
  EXPECT_EQ(h.Boxes().Boxes()[0].buttons, kit::MessageButtons::YesNo);
  EXPECT_TRUE(h.Frame().IsWindow());

  // The system close asks the same question; double clicks on the caption never maximise.
  bool handled = false;
  h.Frame().OnSysCommand(kit::kScMaximizeByCaption, 0, handled);
  EXPECT_TRUE(handled);
  h.Frame().OnSysCommand(kit::kScClose, 0, handled);
  EXPECT_EQ(h.Boxes().Count(), 2u);
  EXPECT_TRUE(h.Frame().IsWindow());

  h.Boxes().SetDefaultYesNoAnswer(kit::MessageResult::Yes);
  h.Click(u"closebtn");
  EXPECT_FALSE(h.Frame().IsWindow());
}

// A listener on 127.0.0.1 that never answers by itself: a request to it hangs.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(MainWindow, LoadingTimeOutShowsFailedAfterSixtySeconds) {
  SilentServer silent;
  auto now = std::make_shared<std::atomic<std::int64_t>>(0);
  FrameHarness::Options options;
  options.startStore = false;
  options.storeUrl = silent.Url();
  options.configure = [now](CFrameWnd& frame) {
    frame.SetMonotonicClock([now] { return now->load(); });
  };
  FrameHarness h(options);
  EXPECT_EQ(h.TabOf(u"MainTablayout"), 3);
  EXPECT_FALSE(h.Find(u"closebtn")->IsEnabled());

  *now = 60'999'999'999;  // 60 whole seconds: not yet
  h.Frame().SendMessage(kit::kWmTimer, pages::kLoadingTimer, 0);
  EXPECT_FALSE(h.Find(u"Failed")->IsVisible());
  *now = 61'000'000'000;
  h.Frame().SendMessage(kit::kWmTimer, pages::kLoadingTimer, 0);
  EXPECT_TRUE(h.Find(u"Failed")->IsVisible());
  EXPECT_TRUE(h.Find(u"closebtn")->IsEnabled());
  EXPECT_EQ(h.TabOf(u"MainTablayout"), 3);
  // Closing while the request hangs ends promptly: the request is cancelled, not waited for.
}

// A listener that accepts connections and closes each at once, counting them: every product
// request fails quickly, and the test knows when the fetch has made its last attempt.
class HangUpServer {
 public:
  HangUpServer()
      : acceptor_([this] {
          for (;;) {
            const int client = ::accept(listener_.Fd(), nullptr, nullptr);
            if (client < 0) return;  // the listener was shut down
            ::close(client);
            ++accepted_;
          }
        }) {}
  ~HangUpServer() {
    ::shutdown(listener_.Fd(), SHUT_RDWR);
    acceptor_.join();
  }
  std::string Url() const { return listener_.Url(); }
  int Accepted() const { return accepted_.load(); }

 private:
  SilentServer listener_;
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
};

TEST(MainWindow, ClosingWhileTheFetchWaitsForABoxDoesNotHang) {
  HangUpServer server;
  FrameHarness::Options options;
  options.startStore = false;
  options.storeUrl = server.Url();  // five quick failures, then a box
  auto h = std::make_unique<FrameHarness>(options);
  // Do not pump: after its fifth attempt the fetch thread waits for the UI thread to show its
  // box. The teardown then ends the run and joins it, as the program does at exit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server.Accepted() < 5 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_EQ(server.Accepted(), 5) << "the product fetch did not make its five attempts";

  std::mutex mutex;
  std::condition_variable doneCv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!doneCv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
      std::fprintf(stderr,
                   "FAILED: the teardown still waits after 10 s: the fetch thread and the "
                   "UI thread wait for each other\n");
      std::_Exit(1);
    }
  });
  h.reset();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  doneCv.notify_all();
  watchdog.join();
}

}  // namespace
