// The demo store itself: what the client, the download tests and the demo rely on.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "demo_store.h"
#include "sha256_hex.h"
#include "store/classify.h"
#include "store/endpoints.h"

namespace {

using testsupport::DemoStore;
using testsupport::GeneratedFileBytes;
using testsupport::Sha256Hex;

// Built for each call from the running store, so no test goes on using the address or CA file of
// one that has stopped.
store::RequestFrame FrameFor(const DemoStore& demo) {
  return {demo.BaseUrl(), demo.CaFile(), "Mozilla/5.0 (test) Tarnwick/1.0", "main"};
}

// Throws when the body is not JSON, which fails the test. It serves the tests that look at raw
// members the classifiers do not hand out.
nlohmann::json Json(const store::Reply& reply) { return nlohmann::json::parse(reply.body); }

// A plain HTTPS client for what the store functions do not cover here: the pay page, HEAD
// requests, ranges and headers. Verification stays on with the store's own CA as the root, so a
// wrong certificate makes the request fail.
std::unique_ptr<httplib::SSLClient> ClientFor(const DemoStore& demo) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", demo.Port());
  client->set_ca_cert_path(demo.CaFile().c_str());
  client->enable_server_certificate_verification(true);
  client->set_read_timeout(30);
  return client;
}

std::string PathOf(const std::string& url) {
  return url.substr(url.find('/', std::string("https://").size()));
}

// The tests below also write this size out as 300000 in headers and offsets, so both have to
// change together.
constexpr std::uint64_t kGameSize = 300000;

// One file of each kind: generated from a size, given literally, generated at 3 GiB (3 * 2^30 =
// 3221225472), and one whose name has a space and characters outside ASCII. The order matters,
// because the payment test reads the entries by index.
nlohmann::json ScenarioWithFiles() {
  auto scenario = DemoStore::SampleScenario();
  scenario["files"] = nlohmann::json::array({
      {{"name", "本体"}, {"file", "game.bin"}, {"size", kGameSize}},
      {{"name", "教程"}, {"file", "readme.txt"}, {"content", "0123456789abcdef"}},
      {{"name", "巨型"}, {"file", "huge.bin"}, {"size", 3221225472ULL}},
      {{"name", "说明"}, {"file", "安装 说明.txt"}, {"content", "中文名"}},
  });
  return scenario;
}

// The defaults for product, plugin and payment way are the values the history test expects to read
// back, so changing them breaks that test.
std::string CreateOrder(const DemoStore& demo, const std::string& hwid, int productid = 2,
                        int pluginid = 11, const std::string& payby = "wxpay") {
  const auto result = store::ClassifyCreateReply(
      store::CreateOrderReply(FrameFor(demo), hwid, productid, pluginid, payby));
  // EXPECT is used because ASSERT needs a function that returns void. After a failure the caller
  // still goes on with whatever number the result holds.
  EXPECT_EQ(result.outcome, store::CreateOutcome::Created);
  return result.orderSn;
}

// Asks the store again on each call, so two calls in a row can show an order moving on.
store::StatusResult StatusOf(const DemoStore& demo, const std::string& orderSn) {
  return store::ClassifyStatusReply(store::FetchOrderStatus(FrameFor(demo), orderSn));
}

TEST(DemoStoreProductTest, AnswersTheScenarioWithCrcVerifyAndHistory) {
  auto demo = DemoStore::Start(DemoStore::SampleScenario());
  // The last argument is the text whose CRC-32 must come back as verify.
  const auto first = store::FetchProductReply(FrameFor(*demo), "hw1", "hello world");
  const auto classified = store::ClassifyProductReply(first);
  ASSERT_EQ(classified.outcome, store::ProductOutcome::Success);
  EXPECT_EQ(classified.verify, 0x0D4A1185u);  // CRC-32 of "hello world"
  EXPECT_FALSE(classified.hasHistory);
  EXPECT_EQ(Json(first)["data"]["title"], DemoStore::SampleScenario()["product"]["title"]);

  const std::string orderSn = CreateOrder(*demo, "hw1");
  // This order belongs to another hwid. It must stay out of the history of hw1, which is why
  // exactly one entry is expected below.
  CreateOrder(*demo, "someone-else");
  const auto data = Json(store::FetchProductReply(FrameFor(*demo), "hw1", "x"))["data"];
  ASSERT_EQ(data["history"].size(), 1u);
  const auto& entry = data["history"][0];
  EXPECT_EQ(entry["order_sn"], orderSn);
  EXPECT_EQ(entry["payby"], "wxpay");
  EXPECT_EQ(entry["status"], 0);
  EXPECT_EQ(entry["productid"], 2);
  EXPECT_EQ(entry["pluginid"], 11);
  // A sum of floating-point numbers need not be exact, so the price is compared with a small
  // tolerance.
  EXPECT_NEAR(entry["price"].get<double>(), 49.9 + 5, 1e-9);
  EXPECT_TRUE(entry["title"].is_string());
  EXPECT_TRUE(entry["create_at"].is_string());
}

TEST(DemoStoreProductTest, ScenarioRefusalAndBadRequests) {
  auto scenario = DemoStore::SampleScenario();
  scenario["behaviour"]["refuse_product"] = {{"code", 403}, {"message", "本商品暂停销售"}};
  auto demo = DemoStore::Start(scenario);
  const auto refused =
      store::ClassifyProductReply(store::FetchProductReply(FrameFor(*demo), "h", "v"));
  EXPECT_EQ(refused.outcome, store::ProductOutcome::Refused);
  EXPECT_EQ(refused.message, "本商品暂停销售");

  // A second store without the refusal in its scenario, so that what is refused below is refused
  // because of the request itself: first an unknown product, then an unknown payment way.
  auto plain = DemoStore::Start(DemoStore::SampleScenario());
  const auto reply = store::CreateOrderReply(FrameFor(*plain), "h", 999, -1, "wxpay");
  EXPECT_EQ(store::ClassifyCreateReply(reply).outcome, store::CreateOutcome::Refused);
  const auto badPay = store::CreateOrderReply(FrameFor(*plain), "h", 1, -1, "cash");
  EXPECT_EQ(store::ClassifyCreateReply(badPay).outcome, store::CreateOutcome::Refused);
}

TEST(DemoStoreOrderTest, MovesFromUnpaidToScannedToPaidThroughThePayUrl) {
  auto demo = DemoStore::Start(ScenarioWithFiles());
  const auto created = Json(store::CreateOrderReply(FrameFor(*demo), "hw", 1, -1, "alipay"));
  // The conversion to a string throws if the member is missing or has another type, so the test
  // stops here instead of going on with an empty number.
  const std::string orderSn = created["data"]["order_sn"];
  const std::string qrUrl = created["data"]["qrurl"];
  // ClassifyCreateReply does not accept numbers of 10 characters or fewer, so a shorter one would
  // make every order look like a failed connection.
  EXPECT_GE(orderSn.size(), 11u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The added slash keeps a longer port number from passing.
  EXPECT_EQ(qrUrl.rfind(demo->BaseUrl() + "/", 0), 0u);

  auto unpaid = StatusOf(*demo, orderSn);
  ASSERT_EQ(unpaid.outcome, store::StatusOutcome::Status);
  EXPECT_EQ(unpaid.status, 0);
  // The files are withheld until the order is paid.
  EXPECT_TRUE(unpaid.files.is_null());

  // The QR image is a real PNG; the pay URL it encodes is served on the store itself.
  const auto image = store::FetchQrImage(FrameFor(*demo), qrUrl);
  ASSERT_TRUE(image.has_value());
  // The first byte of a PNG is 0x89, and the three letters follow it.
  EXPECT_EQ(image->substr(1, 3), "PNG");

  auto client = ClientFor(*demo);
  // Opening the page is what marks the order as scanned; sending its form, further down, is what
  // pays for it.
  const auto page = client->Get(("/pay/" + orderSn).c_str());
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<form method=\"post\""), std::string::npos);
  EXPECT_EQ(StatusOf(*demo, orderSn).status, store::kStatusScanned);

  ASSERT_TRUE(client->Post(("/pay/" + orderSn).c_str(), "", "application/x-www-form-urlencoded"));
  const auto paid = StatusOf(*demo, orderSn);
  ASSERT_EQ(paid.status, store::kStatusPaid);
  const auto files = store::ReadFileEntries(paid.files);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].name, "本体");
  EXPECT_EQ(files[0].file, "game.bin");
  EXPECT_EQ(files[0].url, demo->FileUrl("game.bin"));
  EXPECT_EQ(files[0].sha256, Sha256Hex(testsupport::GeneratedFileBytes("game.bin", 0, kGameSize)))
      << "the store names the digest of the bytes it serves";
  EXPECT_EQ(files[1].sha256, Sha256Hex("0123456789abcdef"));
  EXPECT_EQ(files[2].sha256, "") << "no digest for a file of several GiB";

  // Opening the pay page again never moves a paid order back.
  ASSERT_TRUE(client->Get(("/pay/" + orderSn).c_str()));
  EXPECT_EQ(StatusOf(*demo, orderSn).status, store::kStatusPaid);
}

TEST(DemoStoreOrderTest, NumbersAreUniqueAndUnknownOrdersAreStoreErrors) {
  auto demo = DemoStore::Start(DemoStore::SampleScenario());
  std::set<std::string> numbers;
  // Buyer, product and payment way are the same each time. Without reject_duplicate_unpaid the
  // store accepts such repeats, and a number given out twice would leave fewer than five in the
  // set.
  for (int i = 0; i < 5; ++i) numbers.insert(CreateOrder(*demo, "hw"));
  EXPECT_EQ(numbers.size(), 5u);

  // The number has the accepted length, so it is the lookup that fails. The answer must be a
  // proper store error with a message, not a reply the client would call unusable.
  const auto unknown = StatusOf(*demo, "99999999999");
  EXPECT_EQ(unknown.outcome, store::StatusOutcome::StoreError);
  EXPECT_FALSE(unknown.message.empty());
}

TEST(DemoStoreOrderTest, AdminMarksOrdersScannedAndPaid) {
  auto demo = DemoStore::Start(DemoStore::SampleScenario());
  const std::string orderSn = CreateOrder(*demo, "hw");
  // Changes the order directly, without the pay page, so a test can set up a state without going
  // through HTTP.
  demo->MarkScanned(orderSn);
  EXPECT_EQ(StatusOf(*demo, orderSn).status, 1);
  demo->MarkPaid(orderSn);
  EXPECT_EQ(StatusOf(*demo, orderSn).status, 2);
  EXPECT_EQ(demo->Orders("hw")[0]["status"], 2);
  // An unknown number throws instead of being passed over, so a test with a wrong number cannot go
  // on unnoticed.
  EXPECT_THROW(demo->MarkPaid("no-such-order"), std::runtime_error);
}

TEST(DemoStoreOrderTest, DuplicateUnpaidOrdersAreRefusedWhenTheScenarioSaysSo) {
  auto scenario = DemoStore::SampleScenario();
  scenario["behaviour"]["reject_duplicate_unpaid"] = true;
  scenario["behaviour"]["duplicate_message"] = "请勿重复下单";
  auto demo = DemoStore::Start(scenario);
  // Left unpaid on purpose: an open order of the same kind is what makes the next one a duplicate.
  const std::string first = CreateOrder(*demo, "hw", 1, -1, "wxpay");

  const auto duplicate =
      store::ClassifyCreateReply(store::CreateOrderReply(FrameFor(*demo), "hw", 1, -1, "wxpay"));
  EXPECT_EQ(duplicate.outcome, store::CreateOutcome::Duplicate);
  EXPECT_EQ(duplicate.message, "请勿重复下单");
  CreateOrder(*demo, "hw", 1, -1, "alipay");  // another payment way is another order

  demo->MarkPaid(first);
  CreateOrder(*demo, "hw", 1, -1, "wxpay");  // nothing unpaid of that kind any more
}

TEST(DemoStoreOrderTest, AutoPayScansAndPaysAfterTheQrImageWasFetched) {
  DemoStore::Options options;
  options.autoPaySeconds = 0.2;
  auto demo = DemoStore::Start(DemoStore::SampleScenario(), options);
  const auto created = Json(store::CreateOrderReply(FrameFor(*demo), "hw", 1, -1, "wxpay"));
  const std::string orderSn = created["data"]["order_sn"];
  // Well over the delay of 0.2 seconds. If the time ran from the creation of the order, it would
  // have moved on by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(StatusOf(*demo, orderSn).status, 0);  // the clock starts with the QR image

  ASSERT_TRUE(store::FetchQrImage(FrameFor(*demo), created["data"]["qrurl"]).has_value());
  std::set<int> seen;
  // Asks up to 600 times with 50 ms between, so it gives up after 30 seconds at the earliest and
  // stops as soon as the order is paid. Seeing the scanned state is not required, because it may
  // pass between two questions.
  for (int i = 0; i < 600 && !seen.count(2); ++i) {
    seen.insert(StatusOf(*demo, orderSn).status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(seen.count(2));
}

TEST(DemoStoreOrderTest, OrdersAndCaSurviveARestart) {
  const std::string stateDir =
      (std::filesystem::temp_directory_path() / "tarnwick-store-restart").string();
  // A run that was broken off may have left its orders here, and they would raise the history
  // count checked below.
  std::filesystem::remove_all(stateDir);
  DemoStore::Options options;
  options.stateDir = stateDir;
  std::string orderSn;
  std::string caPem;
  {
    // The block ends the first store before the second one opens the same directory. Only the
    // order number and the text of the CA outlive it.
    auto demo = DemoStore::Start(DemoStore::SampleScenario(), options);
    orderSn = CreateOrder(*demo, "hw");
    demo->MarkScanned(orderSn);
    std::ifstream ca(demo->CaFile());
    caPem.assign(std::istreambuf_iterator<char>(ca), {});
  }
  auto demo = DemoStore::Start(DemoStore::SampleScenario(), options);
  std::ifstream ca(demo->CaFile());
  // The same CA, byte for byte, means a client that trusted the store before the restart can still
  // verify it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ca), {}), caPem);
  EXPECT_EQ(StatusOf(*demo, orderSn).status, 1);
  const auto history =
      Json(store::FetchProductReply(FrameFor(*demo), "hw", "v"))["data"]["history"];
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["order_sn"], orderSn);
  // Numbers given out before the restart must not be used again.
  EXPECT_NE(CreateOrder(*demo, "hw"), orderSn);
  // Stops the store before its directory is removed, so it has no files in use there.
  demo.reset();
  std::filesystem::remove_all(stateDir);
}

// A test program that dies leaves no store behind: the store stops when the program that started
// it ends, so the runner reading the program's output sees its end at once, not at its time-out.
TEST(DemoStoreLifetimeTest, AStoreStopsWhenTheProgramThatStartedItDies) {
  int output[2];  // the runner's end of the output the test program and its store share
  ASSERT_EQ(::pipe(output), 0);
  // The crash happens in a child process, so the test itself survives to watch the pipe.
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ::close(output[0]);
    ::dup2(output[1], STDERR_FILENO);
    ::close(output[1]);
    // The store started here inherits the write end of the pipe as its error output. With the
    // parent's copy closed, the pipe reaches its end only when this child and its store are both
    // gone.
    auto demo = DemoStore::Start(DemoStore::SampleScenario());
    ::raise(SIGKILL);  // a crash: nothing of the program runs after it
  }
  ::close(output[1]);
  // Each wait has a deadline: a store that outlives the program keeps the pipe open.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd watch{output[0], POLLIN, 0};
    // Waits at most a second at a time, so the deadline is looked at again even when nothing is
    // written.
    if (::poll(&watch, 1, 1000) <= 0) continue;
    char chunk[256];
    const ssize_t got = ::read(output[0], chunk, sizeof chunk);
    // A read of 0 bytes is the end of the pipe. Text the store printed is thrown away, and an
    // interrupted read just leads to another round.
    ended = got == 0 || (got < 0 && errno != EINTR);
  }
  ::close(output[0]);
  // Collects the child so it does not stay behind as a zombie, and tells whether it died of the
  // signal or left in some other way.
  int status = 0;
  ::waitpid(program, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the test program was to die of its own signal";
  EXPECT_TRUE(ended) << "the store outlived the program that started it by a minute";
}

// Each test gets a store and a client of its own, so faults and recorded requests do not carry
// over from one test to the next.
class DemoStoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = DemoStore::Start(ScenarioWithFiles());
    client_ = ClientFor(*demo_);
  }
  // Goes through FileUrl and not a path put together by hand, so names that need percent-encoding
  // reach the server in the form the store hands out.
  httplib::Result Get(const std::string& file, httplib::Headers headers = {}) {
    return client_->Get(PathOf(demo_->FileUrl(file)).c_str(), headers);
  }
  std::unique_ptr<DemoStore> demo_;
  // Declared after the store and therefore destroyed before it, so the client is gone when the
  // store shuts down.
  std::unique_ptr<httplib::SSLClient> client_;
};

TEST_F(DemoStoreFileTest, ServesWholeFilesHeadAndRanges) {
  const auto head = client_->Head("/files/game.bin");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), "300000");
  EXPECT_EQ(head->get_header_value("Accept-Ranges"), "bytes");

  const auto whole = Get("game.bin");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, GeneratedFileBytes("game.bin", 0, 300000));

  struct Case {
    const char* range;
    std::uint64_t first;
    std::uint64_t length;
  };
  // The third range asks for the last 7 bytes, which start at 300000 - 7 = 299993. The fourth ends
  // beyond the file and is cut at its last byte, which leaves 1000 bytes.
  for (const Case c : {Case{"bytes=1000-1999", 1000, 1000}, Case{"bytes=299990-", 299990, 10},
                       Case{"bytes=-7", 299993, 7}, Case{"bytes=299000-999999", 299000, 1000}}) {
    SCOPED_TRACE(c.range);
    const auto part = Get("game.bin", {{"Range", c.range}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    // Content-Range names the last byte itself and not the one after it: 1000 + 1000 - 1 = 1999.
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes " + std::to_string(c.first) + "-" +
                                                           std::to_string(c.first + c.length - 1) +
                                                           "/300000");
    EXPECT_EQ(part->body, GeneratedFileBytes("game.bin", c.first, c.length));
  }
  // The last byte is number 299999, so this range starts just past the end and has nothing to
  // send.
  const auto beyond = Get("game.bin", {{"Range", "bytes=300000-"}});
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->status, 416);

  const auto literal = Get("readme.txt", {{"Range", "bytes=10-"}});
  // Ten of the sixteen characters are skipped, which leaves six.
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->body, "abcdef");
  EXPECT_EQ(Get("missing.bin")->status, 404);

  // Names outside ASCII and with spaces travel percent-encoded in the URL.
  const auto named = Get("安装 说明.txt");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->status, 200);
  EXPECT_EQ(named->body, "中文名");
}

TEST_F(DemoStoreFileTest, HugeGeneratedFilesNeedNoDisk) {
  const auto head = client_->Head("/files/huge.bin");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->get_header_value("Content-Length"), "3221225472");
  // The start lies beyond what a signed 32-bit integer holds, so offsets have to be 64 bits wide
  // all the way. 3221225472 - 3221225400 leaves 72 bytes.
  const auto tail = Get("huge.bin", {{"Range", "bytes=3221225400-"}});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, GeneratedFileBytes("huge.bin", 3221225400ULL, 72));
}

// Each call replaces the fault set before it and does not add to it; an empty object at the end
// restores normal service.
TEST_F(DemoStoreFileTest, FaultSwitchesChangeTheAnswer) {
  demo_->SetFileFault("game.bin", {{"status", 503}});
  EXPECT_EQ(Get("game.bin")->status, 503);
  EXPECT_EQ(client_->Head("/files/game.bin")->status, 503);

  demo_->SetFileFault("game.bin", {{"body", "short body"}});
  auto replaced = Get("game.bin");
  EXPECT_EQ(replaced->body, "short body");
  EXPECT_EQ(replaced->get_header_value("Content-Length"), "10");

  // The length is withheld but the range is still honoured, so the client has to find the end of
  // the 299900 bytes without being told it.
  demo_->SetFileFault("game.bin", {{"no_length", true}});
  auto unsized = Get("game.bin", {{"Range", "bytes=100-"}});
  EXPECT_FALSE(unsized->has_header("Content-Length"));
  EXPECT_EQ(unsized->status, 206);
  EXPECT_EQ(unsized->body, GeneratedFileBytes("game.bin", 100, 299900));
  EXPECT_FALSE(client_->Head("/files/game.bin")->has_header("Content-Length"));

  // The whole file comes back with status 200. That status and the missing Content-Range are how a
  // client that wanted to resume at byte 100 can tell that the body starts at 0.
  demo_->SetFileFault("game.bin", {{"ignore_range", true}});
  auto ignored = Get("game.bin", {{"Range", "bytes=100-"}});
  EXPECT_EQ(ignored->status, 200);
  EXPECT_FALSE(ignored->has_header("Content-Range"));
  EXPECT_EQ(ignored->body.size(), 300000u);

  // Slows the transfer down without changing a byte of it.
  demo_->SetFileFault("game.bin", {{"throttle", 1000000}});
  auto throttled = Get("game.bin", {{"Range", "bytes=0-99999"}});
  EXPECT_EQ(throttled->body, GeneratedFileBytes("game.bin", 0, 100000));

  demo_->SetFileFault("game.bin", nlohmann::json::object());
  EXPECT_EQ(Get("game.bin")->body.size(), 300000u);
}

TEST_F(DemoStoreFileTest, ResetCutsTheBodyAndTimesLimitsAFault) {
  demo_->SetFileFault("game.bin", {{"reset_at", 70000}, {"times", 1}});
  std::string received;
  // A request that fails returns no response to read a body from, so the bytes are collected as
  // they arrive. Returning true keeps the transfer going.
  auto cut = client_->Get("/files/game.bin", [&](const char* data, size_t length) {
    received.append(data, length);
    return true;
  });
  EXPECT_FALSE(cut);  // the connection closed short of the announced length
  EXPECT_EQ(received, GeneratedFileBytes("game.bin", 0, 70000));

  auto next = Get("game.bin");  // the fault applied once
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body.size(), 300000u);
}

TEST_F(DemoStoreFileTest, StallHoldsTheTransfer) {
  // The pause of half a second is far below the client's read time-out of 30 seconds, so the
  // request survives it.
  demo_->SetFileFault("game.bin", {{"stall_at", 1000}, {"stall_seconds", 0.5}});
  const auto resumed = Get("game.bin");  // a stall with an end resumes and completes
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->body, GeneratedFileBytes("game.bin", 0, 300000));

  demo_->SetFileFault("game.bin", {{"stall_at", 1000}});
  // The second stall has no end given, so the read time-out is what ends the request; one second
  // keeps that wait short.
  client_->set_read_timeout(1);
  std::string received;
  auto stalled = client_->Get("/files/game.bin", [&](const char* data, size_t length) {
    received.append(data, length);
    return true;
  });
  EXPECT_FALSE(stalled);
  // Exactly the bytes before the stall arrived: none were held back and none slipped past it.
  EXPECT_EQ(received.size(), 1000u);
}

TEST_F(DemoStoreFileTest, RequestsAreRecordedAsReceived) {
  Get("game.bin", {{"Range", "bytes=0-9"}});
  const auto requests = demo_->Requests();
  // The store is new and this test sent one request, so the count is exact. Reading the record
  // must not add to it.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/files/game.bin");
  // The header was sent as "Range" and is found under its lowercase name.
  EXPECT_EQ(requests[0].Header("range"), "bytes=0-9");
}

}  // namespace
