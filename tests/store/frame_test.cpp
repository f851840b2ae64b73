// The request frame against the demo store over real TLS, and its pure pieces.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "demo_store.h"
#include "store/endpoints.h"
#include "store/request.h"
#include "store/settings.h"
#include "store/user_agent.h"

namespace {

using testsupport::DemoStore;

// The same text that UserAgentTest below expects for version 6.1.0, Debian and x86_64. Passing it
// in fixed keeps the header checks independent of the machine that runs the tests.
constexpr const char* kUserAgent =
    "Mozilla/5.0 (6.1.0; Debian GNU/Linux 12 (bookworm); Win64; x64) Tarnwick/1.0";

// The fields are filled by position: base URL, CA file, user agent, channel. Each call builds a
// new frame, so a test can change one field without touching another test.
store::RequestFrame FrameFor(const DemoStore& demo) {
  return {demo.BaseUrl(), demo.CaFile(), kUserAgent, "main"};
}

// Every test gets its own store process, so its recorded requests start empty and the replies or
// faults it sets end with it.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { demo_ = DemoStore::Start(DemoStore::SampleScenario()); }
  // Uses EXPECT because the ASSERT macros need a function that returns void. With no request it
  // hands back an empty record, so the caller's checks fail instead of reading an empty list; with
  // several it returns the last.
  testsupport::RecordedRequest OnlyRequest() const {
    const auto requests = demo_->Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? testsupport::RecordedRequest{} : requests.back();
  }
  std::unique_ptr<DemoStore> demo_;
};

TEST_F(FrameTest, ProductRequestCarriesQueryFormAndOnlyOurHeader) {
  // Mixes bytes that must be encoded (space, brackets, plus, slash, ampersand, equals sign) with
  // the four marks that must stay as they are.
  const std::string fingerprint = "GenuineIntel Intel(R) Core(TM) i7 + ~._-/&=";
  const auto before = std::chrono::system_clock::now();
  const auto reply =
      store::FetchProductReply(FrameFor(*demo_), "0123456789abcdef0123456789abcdef", fingerprint);
  const auto after = std::chrono::system_clock::now();
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(store::IsUsableReply(reply.status, reply.body));

  const auto request = OnlyRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/game");
  std::smatch match;
  // The whole query has to match, so an extra parameter or a stamp that is not 13 digits fails.
  // ASSERT stops here because the captured digits are read next.
  ASSERT_TRUE(std::regex_match(request.query, match, std::regex("channel=main&_time=([0-9]{13})")))
      << request.query;
  const long long stamp = std::stoll(match[1].str());
  // Both bounds are cut to whole milliseconds in the same way as the stamp, so a request sent
  // within the same millisecond as a bound still passes.
  EXPECT_GE(stamp, std::stoll(store::MakeTimeStamp(before)));
  EXPECT_LE(stamp, std::stoll(store::MakeTimeStamp(after)));

  // The comparison fixes the order of the fields too. A space becomes %20 and not a plus sign,
  // while a real plus becomes %2B, so the two stay distinct.
  EXPECT_EQ(
      request.body,
      "hwid=0123456789abcdef0123456789abcdef"
      "&verify=GenuineIntel%20Intel%28R%29%20Core%28TM%29%20i7%20%2B%20~._-%2F%26%3D&gameid=100");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  // The count catches a second User-Agent header, which the comparison of one value could miss.
  EXPECT_EQ(request.HeaderCount("User-Agent"), 1);
  EXPECT_EQ(request.Header("User-Agent"), kUserAgent);
  // Nothing of our own besides the User-Agent: no cookies, no Expect, no referer, no encoding.
  for (const char* absent : {"Cookie", "Expect", "Referer", "Accept-Encoding", "Authorization"}) {
    EXPECT_EQ(request.HeaderCount(absent), 0) << absent;
  }
}

TEST_F(FrameTest, CreateAndStatusRequestsFollowTheirEndpoints) {
  const auto created = store::CreateOrderReply(FrameFor(*demo_), "ab12", 2, -1, "alipay");
  EXPECT_EQ(created.status, 200);
  auto requests = demo_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/game/create");
  EXPECT_EQ(requests[0].body, "hwid=ab12&productid=2&pluginid=-1&payby=alipay&gameid=100");

  // Empties the record so that the indexes below start again at the first status request.
  demo_->ClearRequests();
  // The order number goes into the path as stored, without encoding.
  store::FetchOrderStatus(FrameFor(*demo_), "12345678901");
  store::FetchOrderStatus(FrameFor(*demo_), "ab%20c");
  requests = demo_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_TRUE(requests[0].body.empty());
  // Cuts the raw target at the question mark, leaving the path as it was sent. Had the second
  // order number been encoded, its %20 would read %2520.
  EXPECT_EQ(requests[0].target.substr(0, requests[0].target.find('?')), "/game/status/12345678901");
  EXPECT_EQ(requests[1].target.substr(0, requests[1].target.find('?')), "/game/status/ab%20c");
  EXPECT_TRUE(std::regex_match(requests[0].query, std::regex("channel=main&_time=[0-9]{13}")));
}

TEST_F(FrameTest, ChannelIsPercentEncodedInTheQuery) {
  auto frame = FrameFor(*demo_);
  frame.channel = "a b+c";
  store::FetchOrderStatus(frame, "12345678901");
  // The name and the encoded channel take 17 characters and "&_ti" four more, so the 21 compared
  // end before the digits that change with each run.
  EXPECT_EQ(OnlyRequest().query.substr(0, 21), "channel=a%20b%2Bc&_ti");
}

TEST_F(FrameTest, UntrustedCertificateGivesStatusZero) {
  auto frame = FrameFor(*demo_);
  frame.caFile = "";  // the system's trust store does not know the demo CA
  EXPECT_EQ(store::FetchProductReply(frame, "h", "v").status, 0);

  auto other = DemoStore::Start(DemoStore::SampleScenario());
  frame.caFile = other->CaFile();  // a CA, but not the one that signed this store
  const auto reply = store::FetchProductReply(frame, "h", "v");
  EXPECT_EQ(reply.status, 0);
  EXPECT_TRUE(reply.body.empty());
  // The TLS handshake fails before any HTTP is sent, so the store records neither attempt.
  EXPECT_TRUE(demo_->Requests().empty());
}

TEST_F(FrameTest, LocalhostMatchesTheCertificateName) {
  auto frame = FrameFor(*demo_);
  // The store chooses its own port at start, so the port must be read from it; only the host name
  // is swapped.
  frame.baseUrl = "https://localhost:" + std::to_string(demo_->Port());
  EXPECT_EQ(store::FetchProductReply(frame, "h", "v").status, 200);
}

// The target has the store's own address and port and differs in the scheme alone. The caller sees
// status 0 and not the 302, just as for a failed transfer, and the one recorded request is the
// POST that got the redirect.
TEST_F(FrameTest, RedirectToHttpIsRefused) {
  demo_->SetEndpointReply(
      "game", 302, "",
      {{"Location", "http://127.0.0.1:" + std::to_string(demo_->Port()) + "/game"}});
  const auto reply = store::FetchProductReply(FrameFor(*demo_), "h", "v");
  EXPECT_EQ(reply.status, 0);
  EXPECT_TRUE(reply.body.empty());
  EXPECT_EQ(demo_->Requests().size(), 1u);
}

// HTTP clients commonly turn a POST into a GET on these codes, and for 303 the standard asks for
// it. Here the method and the form must survive, or the order data would be lost on the way.
TEST_F(FrameTest, PostStaysPostAcrossHttpsRedirects) {
  for (int code : {301, 302, 303}) {
    SCOPED_TRACE(code);
    // Each round needs an empty record, since index 0 must be the redirected request and index 1
    // the one that followed it.
    demo_->ClearRequests();
    demo_->SetEndpointReply("create", code, "", {{"Location", demo_->BaseUrl() + "/game"}}, 1);
    const auto reply = store::CreateOrderReply(FrameFor(*demo_), "h", 1, -1, "wxpay");
    EXPECT_EQ(reply.status, 200);
    const auto requests = demo_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].path, "/game");
    EXPECT_EQ(requests[1].body, requests[0].body);
  }
}

// An HTTP error is still an answer: 404 and its UTF-8 body reach the caller unchanged, unlike
// transport failures, which give status 0 and an empty body.
TEST_F(FrameTest, StatusAndBodyComeBackAsSent) {
  demo_->SetEndpointReply("status", 404, R"({"code":404,"message":"无此订单","data":{}})");
  const auto reply = store::FetchOrderStatus(FrameFor(*demo_), "12345678901");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.body, R"({"code":404,"message":"无此订单","data":{}})");
}

TEST_F(FrameTest, QrImageIsFetchedFromTheAbsoluteUrlWithoutFrameQuery) {
  const auto created = store::CreateOrderReply(FrameFor(*demo_), "h", 1, -1, "wxpay");
  const auto qrUrl = nlohmann::json::parse(created.body)["data"]["qrurl"].get<std::string>();
  // Creating the order was recorded as well, and OnlyRequest below accepts a single request.
  demo_->ClearRequests();
  const auto image = store::FetchQrImage(FrameFor(*demo_), qrUrl);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->substr(0, 8), "\x89PNG\r\n\x1a\n");
  const auto request = OnlyRequest();
  EXPECT_TRUE(request.query.empty());
  EXPECT_EQ(request.Header("User-Agent"), kUserAgent);

  // The limit lies between 128 and 129 bytes: the shorter body gives no image, the longer one
  // does. The content is not examined, as 129 letters x pass for a PNG.
  demo_->SetEndpointReply("qr", 200, std::string(128, 'x'), {{"Content-Type", "image/png"}}, 1);
  EXPECT_FALSE(store::FetchQrImage(FrameFor(*demo_), qrUrl).has_value());
  demo_->SetEndpointReply("qr", 200, std::string(129, 'x'), {{"Content-Type", "image/png"}}, 1);
  EXPECT_EQ(store::FetchQrImage(FrameFor(*demo_), qrUrl), std::string(129, 'x'));
}

TEST_F(FrameTest, CancellationAbortsATransferInFlight) {
  demo_->SetFileFault("trainer.bin", {{"stall_at", 10}});
  store::CancelToken cancel;
  // The lambda uses the token and the fixture by reference, so the thread must be joined before
  // either goes away.
  std::thread canceller([&] {
    // Cancel once the store has seen the request, i.e. while the transfer hangs.
    while (demo_->Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel.Cancel();
  });
  const auto reply =
      store::FetchAbsoluteUrl(FrameFor(*demo_), demo_->FileUrl("trainer.bin"), &cancel);
  // Joined before the checks: destroying a thread that is still joinable ends the whole program.
  canceller.join();
  EXPECT_EQ(reply.status, 0);
  EXPECT_TRUE(reply.body.empty());

  // A token cancelled before the request sends nothing at all.
  demo_->ClearRequests();
  // The token is the one used above. Once cancelled it stays so, and every later request given it
  // ends at once.
  EXPECT_EQ(store::FetchProductReply(FrameFor(*demo_), "h", "v", &cancel).status, 0);
  EXPECT_TRUE(demo_->Requests().empty());
}

TEST(FrameTransportTest, NoListenerGivesStatusZero) {
  // This variable does not hide the namespace of the same name, because a name before :: is looked
  // up among namespaces and types only.
  const auto store = DemoStore::Start(DemoStore::SampleScenario());
  const store::RequestFrame frame{store->BaseUrl(), store->CaFile(), kUserAgent, "main"};
  // Stop returns after the process has ended, so nothing listens on the port when the request goes
  // out.
  store->Stop();
  const auto reply = store::FetchProductReply(frame, "h", "v");
  EXPECT_EQ(reply.status, 0);
  EXPECT_TRUE(reply.body.empty());
}

TEST(PercentEncodeTest, OnlyUnreservedBytesStay) {
  EXPECT_EQ(store::PercentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(store::PercentEncode("a b"), "a%20b");
  EXPECT_EQ(store::PercentEncode("+&=?/%#"), "%2B%26%3D%3F%2F%25%23");
  // Encoding works on bytes, not characters: this one character is three bytes in UTF-8 and gives
  // three escapes.
  EXPECT_EQ(store::PercentEncode("中"), "%E4%B8%AD");
  // The length is given because the text starts with a zero byte, where a plain literal would end.
  // The 0xFF byte must give two hex digits even where char is signed.
  EXPECT_EQ(store::PercentEncode(std::string("\0\xff", 2)), "%00%FF");
  EXPECT_EQ(store::EncodePairs({{"k y", "v"}, {"a", ""}}), "k%20y=v&a=");
}

// Usable means a status from 200 to 206, both included, and a body of more than 10 bytes. The last
// case is what a failed transfer returns.
TEST(UsableReplyTest, StatusAndLengthBounds) {
  const std::string eleven(11, 'x');
  const std::string ten(10, 'x');
  EXPECT_TRUE(store::IsUsableReply(200, eleven));
  EXPECT_TRUE(store::IsUsableReply(204, eleven));
  EXPECT_TRUE(store::IsUsableReply(206, eleven));
  EXPECT_FALSE(store::IsUsableReply(207, eleven));
  EXPECT_FALSE(store::IsUsableReply(199, eleven));
  EXPECT_FALSE(store::IsUsableReply(200, ten));
  EXPECT_FALSE(store::IsUsableReply(0, ""));
}

TEST(TimeStampTest, MillisecondsSince1970InDecimal) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  EXPECT_EQ(store::MakeTimeStamp(system_clock::time_point{}), "0");
  EXPECT_EQ(store::MakeTimeStamp(system_clock::time_point{milliseconds{1767225600123}}),
            "1767225600123");
  EXPECT_EQ(store::MakeTimeStamp(system_clock::time_point{milliseconds{-1}}), "-1");
  // Same millisecond, same stamp.
  const auto at =
      system_clock::time_point{milliseconds{1767225600123}} + std::chrono::microseconds{999};
  EXPECT_EQ(store::MakeTimeStamp(at), "1767225600123");
  // The current time in milliseconds has 13 digits from 2001 until 2286, which the query patterns
  // above rely on.
  EXPECT_EQ(store::MakeTimeStamp().size(), 13u);
}

TEST(UserAgentTest, FormatsTheSystemFacts) {
  struct Case {
    std::optional<platform::OsVersion> version;
    std::string product;
    std::string machine;
    std::u16string expected;
  };
  // The last version number keeps its low 16 bits: 0x12345 is 74565, less 65536 leaves 9029. Only
  // x86_64 counts as 64-bit here, so aarch64 is reported like i686. Without a version the product
  // name is dropped altogether.
  const Case cases[] = {
      {platform::OsVersion{6, 1, 0}, "Debian GNU/Linux 12 (bookworm)", "x86_64",
       u"Mozilla/5.0 (6.1.0; Debian GNU/Linux 12 (bookworm); Win64; x64) Tarnwick/1.0"},
      {platform::OsVersion{10, 0, 19045}, "", "i686",
       u"Mozilla/5.0 (10.0.19045; Unknow Windows; Win32; x86) Tarnwick/1.0"},
      {platform::OsVersion{5, 15, 0x12345}, "统信 UOS", "aarch64",
       u"Mozilla/5.0 (5.15.9029; 统信 UOS; Win32; x86) Tarnwick/1.0"},
      {std::nullopt, "ignored", "x86_64", u"Mozilla/5.0 (Windows NT 0.0; Win64; x64) Tarnwick/1.0"},
      {platform::OsVersion{6, 1, 0}, "Arch Linux", "",
       u"Mozilla/5.0 (6.1.0; Arch Linux; Unknow Processor Architecture) Tarnwick/1.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store::FormatUserAgent(c.version, c.product, c.machine), c.expected) << c.product;
  }
  const auto built = store::BuildUserAgent();
  EXPECT_EQ(built.rfind(u"Mozilla/5.0 (", 0), 0u);
  // The closing bracket, the space and the name with its version make 14 characters.
  EXPECT_EQ(built.substr(built.size() - 14), u") Tarnwick/1.0");
}

TEST(SettingsTest, EnvironmentOverridesTheBuildSettings) {
  // Clears what the test run may have inherited, so that the first load shows the build settings.
  unsetenv("TARNWICK_STORE_URL");
  unsetenv("TARNWICK_STORE_CA");
  const auto built = store::LoadStoreSettings();
  EXPECT_EQ(built.baseUrl.rfind("https://", 0), 0u);

  // Both trailing slashes must go, as the request paths begin with one of their own.
  setenv("TARNWICK_STORE_URL", "https://store.example:9443//", 1);
  setenv("TARNWICK_STORE_CA", "/tmp/ca.pem", 1);
  const auto overridden = store::LoadStoreSettings();
  EXPECT_EQ(overridden.baseUrl, "https://store.example:9443");
  EXPECT_EQ(overridden.caFile, "/tmp/ca.pem");

  setenv("TARNWICK_STORE_URL", "", 1);  // empty counts as unset
  EXPECT_EQ(store::LoadStoreSettings().baseUrl, built.baseUrl);
  // The environment is shared by the whole process, so the values must not reach later tests.
  unsetenv("TARNWICK_STORE_URL");
  unsetenv("TARNWICK_STORE_CA");
}

}  // namespace
