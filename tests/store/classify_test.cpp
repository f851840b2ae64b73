/*
 * Pins down how a raw store reply, a status and a body, becomes an outcome for the product, order
 * creation, QR image and order status endpoints. Tables of canned replies go through the
 * classifier of their endpoint, and separate tests check the values a result carries, such as the
 * message, the verify value or the file entries. Nothing touches the network or shared mutable
 * state, so the tests can run in any order. The last tests cover bodies nested too deep, which
 * must count as text that is not JSON.
 */
#include "store/classify.h"
#include "store/json_depth.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using store::Reply;

// With the status fixed at 200, the body alone decides the outcome.
Reply Ok(const std::string& body) { return {200, body}; }

// A bare "data" member without the braces of the document around it, so each case can put its own
// code in front and close the object itself.
const std::string kCompleteData =
    R"("data":{"title":"T","slides":["a.png"],"items":[{"id":1}],"options":{"wxpay":true}})";

struct ProductCase {
  const char* label;
  Reply reply;
  store::ProductOutcome outcome;
  // Whether the result must carry the parsed document. This is separate from the outcome: a reply
  // can be valid JSON and still be a failed attempt.
  bool parsed;
};

TEST(ProductReplyTest, EveryReplyLeadsToItsOutcome) {
  using O = store::ProductOutcome;
  // The first cases fail before their content counts: {"code":1} is valid JSON, but its 10 bytes
  // are too few, so no document comes back. After that the code is compared as a number, so 200.0
  // and 2e2 pass for 200 while the string "200" does not. Success also needs title, slides, items
  // and options of the right types. A refusal needs another numeric code and a message that is a
  // string; it does not need data.
  const ProductCase cases[] = {
      {"no connection", {0, ""}, O::FailedAttempt, false},
      {"status 500 with a product",
       {500, R"({"code":200,)" + kCompleteData + "}"},
       O::FailedAttempt,
       false},
      {"body of 10 bytes", Ok(R"({"code":1})"), O::FailedAttempt, false},
      {"not JSON", Ok("<html>gateway error</html>"), O::FailedAttempt, false},
      {"complete", Ok(R"({"code":200,)" + kCompleteData + "}"), O::Success, true},
      {"code 200.0", Ok(R"({"code":200.0,)" + kCompleteData + "}"), O::Success, true},
      {"code 2e2", Ok(R"({"code":2e2,)" + kCompleteData + "}"), O::Success, true},
      {"code as string", Ok(R"({"code":"200","message":"x",)" + kCompleteData + "}"),
       O::FailedAttempt, true},
      {"code 200 without data", Ok(R"({"code":200,"message":"ok"})"), O::FailedAttempt, true},
      {"data not an object", Ok(R"({"code":200,"message":"ok","data":[1,2]})"), O::FailedAttempt,
       true},
      {"no title", Ok(R"({"code":200,"data":{"slides":[],"items":[],"options":{}}})"),
       O::FailedAttempt, true},
      {"no options", Ok(R"({"code":200,"data":{"title":"T","slides":[],"items":[]}})"),
       O::FailedAttempt, true},
      {"items an object",
       Ok(R"({"code":200,"data":{"title":"T","slides":[],"items":{},"options":{}}})"),
       O::FailedAttempt, true},
      {"title a number",
       Ok(R"({"code":200,"data":{"title":1,"slides":[],"items":[],"options":{}}})"),
       O::FailedAttempt, true},
      {"slides a string",
       Ok(R"({"code":200,"data":{"title":"T","slides":"a","items":[],"options":{}}})"),
       O::FailedAttempt, true},
      {"refusal without data", Ok(R"({"code":500,"message":"停止销售"})"), O::Refused, true},
      {"negative code refusal", Ok(R"({"code":-3,"message":"停止销售"})"), O::Refused, true},
      {"refusal without message", Ok(R"({"code":403,"data":{}})"), O::FailedAttempt, true},
      {"message not a string", Ok(R"({"code":403,"message":42})"), O::FailedAttempt, true},
      {"array document", Ok(R"([200,"message","data"])"), O::FailedAttempt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto result = store::ClassifyProductReply(c.reply);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.document.has_value(), c.parsed);
  }
}

// The text comes from the store and must arrive unchanged, including characters outside ASCII.
TEST(ProductReplyTest, RefusalCarriesTheStoreMessage) {
  const auto result = store::ClassifyProductReply(Ok(R"({"code":500,"message":"商品已下架"})"));
  ASSERT_EQ(result.outcome, store::ProductOutcome::Refused);
  EXPECT_EQ(result.message, "商品已下架");
}

// What counts is the bit pattern, not how the number was written. A negative value wraps:
// 4294967296 - 559038737 = 3735928559. A wide one loses its high part: 4294967298 - 4294967296 =
// 2. A fraction is cut first, so -1.5 becomes -1, whose 32 bits are all set.
TEST(ProductReplyTest, VerifyIsReadAsItsLow32Bits) {
  struct Case {
    const char* verify;
    // Without a value, verify was no number at all. That differs from 0, which is what a number
    // too large for 64 bits is read as.
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"3735928559", 3735928559u},  // unsigned above 2^31 matches a checksum with the high bit set
      {"-559038737", 3735928559u},  // the same bits sent signed
      {"3735928559.9", 3735928559u},  // float truncated toward zero
      {"4294967298", 2u},             // wider than 32 bits: low bits only
      {"-1.5", 0xFFFFFFFFu},
      {"1e300", 0u},                     // no 64-bit integer holds it
      {"\"3735928559\"", std::nullopt},  // not a number: ignored
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verify);
    // The text of the case goes in without quotes, so it decides its own JSON type; the string
    // case brings its quotes along.
    const std::string body =
        R"({"code":200,"data":{"title":"T","slides":[],"items":[],"options":{},"verify":)" +
        std::string(c.verify) + "}}";
    const auto result = store::ClassifyProductReply(Ok(body));
    // A verify that cannot be used does not spoil the reply: the product is still a success.
    ASSERT_EQ(result.outcome, store::ProductOutcome::Success);
    EXPECT_EQ(result.verify, c.expected);
  }
}

// Being present is not enough. An empty array counts as nothing, and a history that is an object
// is not counted even with a member in it.
TEST(ProductReplyTest, HistoryAndSlidesCountOnlyWhenNonEmpty) {
  // The extra text follows the last fixed member, so it has to start with a comma.
  auto classify = [](const std::string& extra) {
    return store::ClassifyProductReply(
        Ok(R"({"code":200,"data":{"title":"T","items":[],"options":{})" + extra + "}}"));
  };
  EXPECT_FALSE(classify(R"(,"slides":[],"history":[])").hasHistory);
  EXPECT_FALSE(classify(R"(,"slides":[],"history":[])").hasSlides);
  EXPECT_FALSE(classify(R"(,"slides":[],"history":{"a":1})").hasHistory);
  EXPECT_TRUE(classify(R"(,"slides":["x"],"history":[{"order_sn":"1"}])").hasHistory);
  EXPECT_TRUE(classify(R"(,"slides":["x"],"history":[{"order_sn":"1"}])").hasSlides);
}

struct CreateCase {
  const char* label;
  Reply reply;
  store::CreateOutcome outcome;
};

TEST(CreateReplyTest, EveryReplyLeadsToItsOutcome) {
  using O = store::CreateOutcome;
  // ConnectionFailure also covers replies that arrived but settle nothing, such as one without a
  // numeric code. Created needs code 200, a qrurl string and an order_sn string of more than 10
  // characters: 1234567890 fails, 12345678901 passes. Code 500 with a message is a duplicate as
  // soon as data is present, whatever its type, even null; without data it is a connection
  // failure.
  const CreateCase cases[] = {
      {"no connection", {0, ""}, O::ConnectionFailure},
      {"status 404",
       {404, R"({"code":404,"message":"not found","data":{}})"},
       O::ConnectionFailure},
      {"body of exactly 10 bytes", Ok(R"({"code":2})"), O::ConnectionFailure},
      {"not JSON", Ok("this is not json at all"), O::ConnectionFailure},
      {"not an object", Ok(R"(["code",200,"data"])"), O::ConnectionFailure},
      {"no code", Ok(R"({"data":{},"message":"x"})"), O::ConnectionFailure},
      {"code as string", Ok(R"({"code":"500","message":"重复","data":{}})"), O::ConnectionFailure},
      {"created", Ok(R"({"code":200,"data":{"order_sn":"12345678901","qrurl":"https://h/q.png"}})"),
       O::Created},
      {"created, code 200.0",
       Ok(R"({"code":200.0,"data":{"order_sn":"12345678901","qrurl":"https://h/q"}})"), O::Created},
      {"order_sn of 10 characters",
       Ok(R"({"code":200,"data":{"order_sn":"1234567890","qrurl":"https://h/q"}})"),
       O::ConnectionFailure},
      {"order_sn a number",
       Ok(R"({"code":200,"data":{"order_sn":12345678901,"qrurl":"https://h/q"}})"),
       O::ConnectionFailure},
      {"qrurl missing", Ok(R"({"code":200,"data":{"order_sn":"12345678901"}})"),
       O::ConnectionFailure},
      {"qrurl not a string", Ok(R"({"code":200,"data":{"order_sn":"12345678901","qrurl":1}})"),
       O::ConnectionFailure},
      {"code 200, data a string", Ok(R"({"code":200,"data":"12345678901"})"), O::ConnectionFailure},
      {"duplicate, empty data", Ok(R"({"code":500,"message":"重复下单","data":{}})"), O::Duplicate},
      {"duplicate, data a string", Ok(R"({"code":500,"message":"重复下单","data":"x"})"),
       O::Duplicate},
      {"duplicate, code 500.0", Ok(R"({"code":500.0,"message":"重复下单","data":null})"),
       O::Duplicate},
      {"duplicate without data", Ok(R"({"code":500,"message":"重复下单"})"), O::ConnectionFailure},
      {"duplicate without message", Ok(R"({"code":500,"data":{},"msg":"x"})"),
       O::ConnectionFailure},
      {"refused", Ok(R"({"code":403,"message":"禁止购买","data":{}})"), O::Refused},
      {"refused without message", Ok(R"({"code":403,"data":{}})"), O::ConnectionFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The table settles the outcome alone; the values carried along are checked in the next test.
    EXPECT_EQ(store::ClassifyCreateReply(c.reply).outcome, c.outcome);
  }
}

// Each outcome fills the fields that belong to it: order number and URL when created, the message
// for a duplicate, code and message for a refusal.
TEST(CreateReplyTest, CarriesOrderNumberUrlMessageAndCode) {
  const auto created = store::ClassifyCreateReply(
      Ok(R"({"code":200,"data":{"order_sn":"20260101000001","qrurl":"https://s/qr/1.png"}})"));
  EXPECT_EQ(created.orderSn, "20260101000001");
  EXPECT_EQ(created.qrUrl, "https://s/qr/1.png");

  const auto duplicate =
      store::ClassifyCreateReply(Ok(R"({"code":500,"message":"请勿重复下单","data":{}})"));
  EXPECT_EQ(duplicate.message, "请勿重复下单");

  struct Case {
    const char* code;
    std::int32_t expected;
  };
  // The code is cut to a 32-bit integer: 403.9 loses its fraction, and 4294967297 is 2^32 + 1,
  // which leaves 1.
  for (const Case c :
       {Case{"403", 403}, Case{"403.9", 403}, Case{"-7", -7}, Case{"4294967297", 1}}) {
    SCOPED_TRACE(c.code);
    const auto refused = store::ClassifyCreateReply(
        Ok(std::string(R"({"code":)") + c.code + R"(,"message":"不行","data":{}})"));
    ASSERT_EQ(refused.outcome, store::CreateOutcome::Refused);
    EXPECT_EQ(refused.code, c.expected);
    EXPECT_EQ(refused.message, "不行");
  }
}

// The limit lies between 128 and 129 bytes. Status 206 is accepted as well as 200, while a 404 is
// turned down however long its body is.
TEST(QrImageTest, BodyMustBeLongerThan128Bytes) {
  EXPECT_FALSE(store::IsUsableQrImage({200, std::string(128, 'x')}));
  EXPECT_TRUE(store::IsUsableQrImage({200, std::string(129, 'x')}));
  EXPECT_TRUE(store::IsUsableQrImage({206, std::string(129, 'x')}));
  EXPECT_FALSE(store::IsUsableQrImage({404, std::string(4096, 'x')}));
  EXPECT_FALSE(store::IsUsableQrImage({0, ""}));
}

struct StatusCase {
  const char* label;
  Reply reply;
  store::StatusOutcome outcome;
  // Why a reply is unusable. It must be None for the other outcomes, so the table checks it in
  // every case.
  store::UnusableReason reason;
};

TEST(StatusReplyTest, EveryReplyLeadsToItsOutcome) {
  using O = store::StatusOutcome;
  using R = store::UnusableReason;
  // Unusable means the reply could not be read as an answer about an order; Ignored means it
  // could, but gives nothing to act on. A data object is required even beside an error code. A
  // store error needs a message and a code above 200, compared before any rounding: 200.5 counts
  // as an error, though cut to an integer it would be 200. Code 150 with a message is ignored.
  const StatusCase cases[] = {
      {"no connection", {0, ""}, O::Unusable, R::Transport},
      {"status 207", {207, R"({"code":200,"data":{"status":2}})"}, O::Unusable, R::Transport},
      {"10 bytes", Ok(R"({"code":1})"), O::Unusable, R::Transport},
      {"not JSON", Ok("<html>bad gateway</html>"), O::Unusable, R::NotJson},
      {"data missing", Ok(R"({"code":404,"message":"无此订单"})"), O::Unusable, R::WrongShape},
      {"data not an object", Ok(R"({"code":404,"message":"无此订单","data":[]})"), O::Unusable,
       R::WrongShape},
      {"code as string", Ok(R"({"code":"200","data":{"status":2}})"), O::Unusable, R::WrongShape},
      {"paid", Ok(R"({"code":200,"data":{"status":2,"files":[]}})"), O::Status, R::None},
      {"scanned", Ok(R"({"code":200,"data":{"status":1}})"), O::Status, R::None},
      {"status a string", Ok(R"({"code":200,"data":{"status":"2"}})"), O::Ignored, R::None},
      {"status missing", Ok(R"({"code":200,"data":{"files":[]}})"), O::Ignored, R::None},
      {"store error", Ok(R"({"code":404,"message":"订单已关闭","data":{}})"), O::StoreError,
       R::None},
      {"code above 200 without message", Ok(R"({"code":404,"data":{}})"), O::Ignored, R::None},
      {"code 150 with message", Ok(R"({"code":150,"message":"稍候","data":{}})"), O::Ignored,
       R::None},
      {"code 200.5 with message", Ok(R"({"code":200.5,"message":"错误","data":{}})"), O::StoreError,
       R::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto result = store::ClassifyStatusReply(c.reply);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.unusable, c.reason);
  }
}

TEST(StatusReplyTest, ReadsStatusFilesAndMessage) {
  // Both numbers are written as floats here, and 2.0 must still equal the integer constant for a
  // paid order.
  const auto paidAsFloat =
      store::ClassifyStatusReply(Ok(R"({"code":200.0,"data":{"status":2.0,"files":[{"a":1}]}})"));
  EXPECT_EQ(paidAsFloat.status, store::kStatusPaid);
  ASSERT_TRUE(paidAsFloat.files.is_array());
  EXPECT_EQ(paidAsFloat.files.size(), 1u);

  // Missing files leave a null value, which ReadFileEntries turns into an empty list, so a caller
  // needs no test of its own before reading.
  const auto noFiles = store::ClassifyStatusReply(Ok(R"({"code":200,"data":{"status":2}})"));
  EXPECT_EQ(noFiles.status, 2);
  EXPECT_TRUE(noFiles.files.is_null());
  EXPECT_TRUE(store::ReadFileEntries(noFiles.files).empty());

  // Files of the wrong type are dropped and look the same as missing ones.
  const auto filesObject =
      store::ClassifyStatusReply(Ok(R"({"code":200,"data":{"status":2,"files":{"x":1}}})"));
  EXPECT_TRUE(filesObject.files.is_null());

  const auto error =
      store::ClassifyStatusReply(Ok(R"({"code":404,"message":"订单已关闭","data":{}})"));
  EXPECT_EQ(error.message, "订单已关闭");
}

TEST(StatusReplyTest, FileEntriesSkipIncompleteOnesAndKeepPositions) {
  // Of these five elements, number 1 has no url, number 2 is no object and number 3 has a number
  // for its file name. Numbers 0 and 4 remain, and each keeps its position in the store's array as
  // its index instead of being counted again.
  const auto files = nlohmann::json::parse(R"([
    {"name":"本体","file":"a.bin","url":"https://s/files/a.bin","size":3},
    {"name":"缺地址","file":"b.bin"},
    "not an object",
    {"name":"名","file":7,"url":"https://s/files/c"},
    {"name":"修改器","file":"d.bin","url":"https://s/files/d.bin"}
  ])");
  // Read from a document that stays, and taken out of one that goes: the same entries.
  nlohmann::json taken = files;
  // The second reading consumes its own copy, so the first document stays whole.
  const std::vector<store::FileEntry> readings[] = {store::ReadFileEntries(files),
                                                    store::ReadFileEntries(std::move(taken))};
  for (const auto& entries : readings) {
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].index, 0);
    EXPECT_EQ(entries[0].name, "本体");
    EXPECT_EQ(entries[0].file, "a.bin");
    EXPECT_EQ(entries[0].url, "https://s/files/a.bin");
    EXPECT_EQ(entries[1].index, 4);
    EXPECT_EQ(entries[1].name, "修改器");
    EXPECT_EQ(entries[1].file, "d.bin");
    EXPECT_EQ(entries[1].url, "https://s/files/d.bin");
    // The last element gives neither size nor digest. It is still listed, with an empty digest.
    EXPECT_EQ(entries[1].sha256, "");
  }
  EXPECT_TRUE(taken.is_null()) << "the document read apart is let go";
}

// A digest is taken whole or not at all. The cases with blanks (1 + 62 + 1) and with the prefix (7
// + 57) are 64 characters long as well, so a check of the length alone would let them through.
TEST(StatusReplyTest, FileDigestsAreSixtyFourHexDigitsOrNone) {
  const std::string lower(64, 'a');
  const std::string digits = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  const struct {
    const char* what;
    // Kept as a JSON value and not as a string, so that a number, null or an array can stand where
    // the digest belongs.
    nlohmann::json sha256;
    std::string read;
  } cases[] = {
      {"lowercase", lower, lower},
      {"uppercase is read as lowercase", std::string(64, 'A'), lower},
      {"mixed case and digits", "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef",
       digits},
      {"63 digits", std::string(63, 'a'), ""},
      {"65 digits", std::string(65, 'a'), ""},
      {"a letter that is no hex digit", std::string(63, 'a') + "g", ""},
      {"blanks around it", " " + std::string(62, 'a') + " ", ""},
      {"a \"sha256:\" prefix", "sha256:" + std::string(57, 'a'), ""},
      {"a number", 12345, ""},
      {"null", nullptr, ""},
      {"an array", nlohmann::json::array({lower}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json files = nlohmann::json::array();
    // The other three members are valid in every case, so only the digest can change the result.
    files.push_back(
        {{"name", "n"}, {"file", "f.bin"}, {"url", "https://s/f.bin"}, {"sha256", c.sha256}});
    const auto entries = store::ReadFileEntries(files);
    ASSERT_EQ(entries.size(), 1u) << "a malformed digest never costs the file its row";
    EXPECT_EQ(entries[0].sha256, c.read);
  }
}

}  // namespace

namespace {

// n arrays, one inside the next.
std::string Nested(std::size_t n) { return std::string(n, '[') + std::string(n, ']'); }

// A reply nested a hundred thousand deep (200 KB) used to overflow the stack of the thread that
// copied its parsed document; every endpoint now takes it as a body that is not JSON, and a reply
// as deep as a store's real ones still parses.
TEST(DeepReplyTest, EveryEndpointRefusesAReplyNestedPastTheLimit) {
  const std::string deep = Nested(100000);
  const std::string files = R"({"code":200,"data":{"status":2,"files":)" + deep + "}}";
  // Apart from its depth this product is complete and would be a success, so the nesting is what
  // makes it fail.
  const std::string product =
      R"({"code":200,"data":{"title":"T","slides":[],"items":)" + deep + R"(,"options":{}}})";
  const std::string create = R"({"code":200,"data":{"order_sn":"1","url":)" + deep + "}}";
  EXPECT_EQ(store::ClassifyProductReply(Ok(product)).outcome, store::ProductOutcome::FailedAttempt);
  // The absent document tells this apart from a reply that was parsed and then found incomplete.
  EXPECT_FALSE(store::ClassifyProductReply(Ok(product)).document.has_value());
  EXPECT_EQ(store::ClassifyCreateReply(Ok(create)).outcome,
            store::CreateOutcome::ConnectionFailure);
  const auto status = store::ClassifyStatusReply(Ok(files));
  EXPECT_EQ(status.outcome, store::StatusOutcome::Unusable);
  // The reason is NotJson and not WrongShape, although the brackets are balanced and the text is
  // valid JSON.
  EXPECT_EQ(status.unusable, store::UnusableReason::NotJson);

  // The outer object and data add two levels to these 40, so a depth of 42 is still accepted.
  const std::string deepEnough = R"({"code":200,"data":{"status":2,"files":)" + Nested(40) + "}}";
  EXPECT_EQ(store::ClassifyStatusReply(Ok(deepEnough)).outcome, store::StatusOutcome::Status);
}

TEST(DeepReplyTest, BracketsInsideStringsDoNotCount) {
  // After the 1000 brackets comes an escaped quote and then three more brackets. A scan that took
  // the escaped quote for the end of the string would count 1 + 3 = 4 levels and exceed the limit
  // of 2; read correctly, the depth is 1.
  const std::string text = R"({"message":")" + std::string(1000, '[') + R"(\"[[["})";
  EXPECT_TRUE(store::NestingWithin(text, 2));
  // The limit is inclusive: two levels pass a limit of 2, three do not.
  EXPECT_FALSE(store::NestingWithin(Nested(3), 2));
  EXPECT_TRUE(store::NestingWithin(Nested(2), 2));
  // A count that sank to -4 here would let four extra levels through later in the text.
  EXPECT_TRUE(store::NestingWithin("]]]]{}", 1)) << "stray closers never go below zero";
}

}  // namespace
