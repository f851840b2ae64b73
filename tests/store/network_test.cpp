// Store requests on the networks buyers have: a proxy that relays, one that asks for a password,
// one that swallows connections, one that is down or comes up late, a name that does not
// resolve, a certificate from another CA. Each failure names its cause, every wait ends within
// its limit, and a blip is met by a later try.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "demo_store.h"
#include "store/endpoints.h"
#include "store/request.h"
#include "store/tries.h"
#include "test_proxy.h"

namespace {

using namespace std::chrono_literals;
using net::NetworkCause;
using testsupport::DemoStore;
using testsupport::TestProxy;
using Clock = std::chrono::steady_clock;

constexpr const char* kUserId = "0123456789abcdef0123456789abcdef";

// Short limits, so a swallowed connection costs the test a fraction of a second.
net::NetworkLimits TestLimits() {
  net::NetworkLimits limits;
  limits.connect = 400ms;
  limits.stall = 1000ms;
  limits.wholeTry = 1500ms;
  limits.firstPause = 20ms;
  return limits;
}

class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override { demo_ = DemoStore::Start(DemoStore::SampleScenario()); }
  store::RequestFrame Frame(std::optional<std::string> proxy) const {
    store::RequestFrame frame{demo_->BaseUrl(), demo_->CaFile(), "Tarnwick test", "main"};
    frame.limits = TestLimits();
    frame.proxy = std::move(proxy);
    return frame;
  }
  store::Reply Product(const store::RequestFrame& frame) const {
    return store::FetchProductReply(frame, kUserId, "fingerprint");
  }
  std::unique_ptr<DemoStore> demo_;
};

TEST_F(NetworkTest, ThroughARelayingProxyTheStoreAnswers) {
  TestProxy proxy(TestProxy::Mode::Relay);
  const store::Reply reply = Product(Frame(proxy.Url()));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.cause, NetworkCause::None);
  EXPECT_EQ(proxy.Connections(), 1);
  EXPECT_EQ(demo_->Requests().size(), 1u);
}

TEST_F(NetworkTest, EachFailureNamesItsCauseWithinItsLimit) {
  TestProxy asksPassword(TestProxy::Mode::AskPassword);
  TestProxy silent(TestProxy::Mode::Silent);
  TestProxy down(TestProxy::Mode::Relay, /*listenLater=*/true);  // refuses connections
  struct Case {
    const char* what;
    std::function<void(store::RequestFrame&)> change;
    NetworkCause cause;
    bool notSent;
  } cases[] = {
      {"a proxy that asks for a password",
       [&](store::RequestFrame& f) { f.proxy = asksPassword.Url(); }, NetworkCause::ProxyPassword,
       true},
      {"a proxy that is down", [&](store::RequestFrame& f) { f.proxy = down.Url(); },
       NetworkCause::ProxyUnreachable, true},
      {"a proxy that accepts and never answers",
       [&](store::RequestFrame& f) { f.proxy = silent.Url(); }, NetworkCause::TimedOut, true},
      {"a proxy whose name does not resolve",
       [](store::RequestFrame& f) { f.proxy = "http://tarnwick-proxy.invalid:3128"; },
       NetworkCause::ProxyUnreachable, true},
      {"a store whose name does not resolve",
       [](store::RequestFrame& f) { f.baseUrl = "https://tarnwick-store.invalid"; },
       NetworkCause::NameNotFound, true},
      {"a certificate the client does not trust (an intercepting network)",
       [](store::RequestFrame& f) { f.caFile = TESTS_OTHER_CA_FILE; },
       NetworkCause::UntrustedCertificate, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::RequestFrame frame = Frame(std::string());
    c.change(frame);
    const auto started = Clock::now();
    const store::Reply reply = Product(frame);
    EXPECT_LT(Clock::now() - started, frame.limits.wholeTry + 1s) << "a wait outlived its limit";
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.cause, c.cause);
    EXPECT_EQ(reply.notSent, c.notSent);
  }
  EXPECT_TRUE(demo_->Requests().empty());
}

TEST_F(NetworkTest, AStoreThatStallsEndsTheTryAtTheStallLimit) {
  demo_->SetStall("create", true);
  store::RequestFrame frame = Frame(std::string());
  const auto started = Clock::now();
  const store::Reply reply = store::CreateOrderReply(frame, kUserId, 1, 0, "wxpay");
  EXPECT_LT(Clock::now() - started, frame.limits.wholeTry + 1s);
  EXPECT_EQ(reply.cause, NetworkCause::TimedOut);
  // The store saw the order: it is not created again by a retry.
  EXPECT_FALSE(reply.notSent);
  demo_->SetStall("create", false);
  int creations = 0;
  for (const auto& request : demo_->Requests()) creations += request.path == "/game/create";
  EXPECT_EQ(creations, 1);
}

TEST_F(NetworkTest, ABlipIsMetByALaterTry) {
  // The proxy comes up after the first try found it down, as a Wi-Fi that reconnects.
  TestProxy proxy(TestProxy::Mode::Relay, /*listenLater=*/true);
  const store::RequestFrame frame = Frame(proxy.Url());
  int tries = 0;
  const store::Reply reply = store::SendWithTries(
      [&] {
        store::Reply r = Product(frame);
        if (++tries == 1) proxy.Listen();
        return r;
      },
      store::TryPlan{}, frame.limits, nullptr);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(tries, 2);
}

TEST_F(NetworkTest, AnOrderIsTriedAgainOnlyWhileTheStoreCannotHaveSeenIt) {
  TestProxy proxy(TestProxy::Mode::Relay, /*listenLater=*/true);
  store::RequestFrame frame = Frame(proxy.Url());
  // Down for the first try: the order goes out on a later one, once.
  int tries = 0;
  const store::Reply created = store::SendWithTries(
      [&] {
        store::Reply r = store::CreateOrderReply(frame, kUserId, 1, 0, "wxpay");
        if (++tries == 1) proxy.Listen();
        return r;
      },
      store::TryPlan{.tries = 3, .repeatSent = false}, frame.limits, nullptr);
  EXPECT_EQ(created.status, 200);
  EXPECT_EQ(demo_->Orders(kUserId).size(), 1u);
}

TEST_F(NetworkTest, APauseBetweenTriesEndsWhenTheRequestIsCancelled) {
  store::RequestFrame frame = Frame(std::string());
  frame.baseUrl = "https://127.0.0.1:1";  // refused at once
  frame.limits.firstPause = 60s;
  store::CancelToken cancel;
  std::thread canceller;
  int tries = 0;
  const auto started = Clock::now();
  const store::Reply reply = store::SendWithTries(
      [&] {
        store::Reply r = store::SendStoreRequest(frame, {}, &cancel);
        if (++tries == 1) canceller = std::thread([&cancel] { cancel.Cancel(); });
        return r;
      },
      store::TryPlan{}, frame.limits, &cancel);
  canceller.join();
  EXPECT_TRUE(reply.cancelled);
  EXPECT_EQ(tries, 1);
  EXPECT_LT(Clock::now() - started, 30s) << "the pause ignored the cancellation";
}

}  // namespace
