// Buying: order creation with its outcomes, the payment page, the polling of the payment and
// the download list it builds, then the downloads themselves to the end of all files.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <sstream>

#include "download/save_folder.h"
#include "platform/text.h"
#include "tests/app/frame_harness.h"

namespace {

using apptest::FrameHarness;
using apptest::PumpUntil;
using nlohmann::json;

// Plays a purchase from both ends: clicks on named controls stand for the user, and h.Store()
// supplies the server's side by marking orders scanned or paid or by replacing replies. Effects
// arrive later through the window's own requests and polls, so tests wait with PumpUntil for a
// visible sign before they check the rest. Each test, and each case in a table, builds its own
// FrameHarness, so neither orders nor window state carry over. WaitForProductPage has to succeed
// before the first click. The download tests share BuyAndReachTheFileList, which takes the paid
// path checked in detail by the first test.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The newest order the store holds for the harness's user.
std::string NewestOrder(FrameHarness& h) {
  // Relies on the store listing the newest order first. No orders, or an order without "order_sn",
  // gives an empty string.
  json orders = h.Store().Orders(h.UserId());
  return orders.is_array() && !orders.empty() ? orders[0].value("order_sn", "") : "";
}

TEST(Purchase, WeChatPayFromQrCodeToPaidDownloadPage) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  h.Click(u"ToWxpay");
  // QRTablayout switching to 1 is the sign that the code is on show; the checks below run without
  // further waiting.
  ASSERT_TRUE(PumpUntil([&] { return h.TabOf(u"QRTablayout") == 1; }));
  EXPECT_EQ(h.TabOf(u"MainTablayout"), 1);
  EXPECT_EQ(h.Text(u"PayStatus"), u"应付：29.90元");
  EXPECT_EQ(h.Text(u"PaywayName"), u"微信支付");
  EXPECT_EQ(h.Find(u"PaywayIcon")->GetBkImage(), u"Images/wxpay.png");
  EXPECT_EQ(h.Find(u"QRcode")->GetBkImage(), u"PayQrcode.png");
  EXPECT_EQ(h.Text(u"WaresDetail"),
            u"<f 11><c #07070d>订单详情：</c><c #ff0000>测试游戏和修改器高清材质包</c></f>");
  EXPECT_TRUE(h.Find(u"closebtn")->IsEnabled());
  // The number is read from the store and then compared with the window's, which shows that both
  // sides mean the same order before it is marked paid.
  const std::string orderSn = NewestOrder(h);
  ASSERT_FALSE(orderSn.empty());
  EXPECT_EQ(h.Frame().State().OrderSn(), orderSn);
  EXPECT_EQ(h.Frame().State().Payby(), "wxpay");

  // Scanning and paying are two steps with a wait in between. Marked together, a single poll could
  // report the order as paid already, and the scanned text would never appear.
  h.Store().MarkScanned(orderSn);
  ASSERT_TRUE(PumpUntil([&] { return h.Text(u"PayStatus") == u"扫码成功，请支付！"; }));
  h.Store().MarkPaid(orderSn);
  // Nothing is pumped after this wait, so the tabs, the file count and the polling state must be
  // settled by the time the box is recorded.
  ASSERT_TRUE(PumpUntil([&] { return h.Boxes().Count() >= 1; }));
  EXPECT_EQ(h.Boxes().Boxes()[0].text, u"付款完成，您可以开始下载！");
  EXPECT_EQ(h.Boxes().Boxes()[0].caption, u"完成");
  EXPECT_EQ(h.Boxes().Boxes()[0].icon, kit::MessageIcon::None);
  EXPECT_EQ(h.TabOf(u"MainTablayout"), 2);
  EXPECT_EQ(h.TabOf(u"DownTablayout"), 1);
  EXPECT_EQ(h.Frame().FileCount(), 3);
  EXPECT_EQ(h.Frame().State().pollingSuspended.load(), 1);
  EXPECT_EQ(h.Frame().State().pollCount.load(), 0);
}

struct CreateCase {
  const char* what;
  // May hold the placeholder QRURL, because the store's address is known only once the case's
  // harness runs.
  std::string createBody;
  std::string qrBody;  // empty: the store's real QR image
  std::u16string boxText;
  std::u16string caption;
  // Tells a rejection of the create reply itself, where no image may be requested, from a
  // rejection of the image that follows a good reply.
  bool expectQrRequest;
};

// A real 1x1 PNG built here (chunks with their CRCs, the pixel row deflated by zlib), with
// trailing bytes up to `size`; decoders ignore what follows the image's end.
std::string PaddedPng(std::size_t size) {
  // PNG numbers are stored with the highest byte first: 300 becomes 00 00 01 2C.
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  // The length field counts the data alone, while the CRC covers type and data. IEND with no data
  // is thus 12 bytes: a length of 0, the four letters and the CRC.
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(crc);
  };
  // The explicit length 5 keeps the zero bytes. Without it the string would stop after \x06 and
  // the header would have 10 bytes instead of the required 13.
  const std::string header = be32(1) + be32(1) + std::string("\x08\x06\x00\x00\x00", 5);
  const std::string row("\x00\x10\x20\x30\xff", 5);  // filter byte, then one RGBA pixel
  // compressBound gives room for the worst case; compress then overwrites packedSize with the
  // length really used, and the resize below cuts the rest off.
  uLongf packedSize = compressBound(row.size());
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
           reinterpret_cast<const Bytef*>(row.data()), row.size());
  packed.resize(packedSize);
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
                    chunk("IDAT", packed) + chunk("IEND", "");
  // The image takes 57 bytes plus the packed row, well under the 128 and 129 the tests ask for. A
  // size below the image's own length would cut off its end.
  png.resize(size, '\0');
  return png;
}

TEST(Purchase, OrderCreationFailuresAreReportedAndLeadBackToTheProductPage) {
  const std::string created =
      R"({"code":200,"data":{"order_sn":"T2026121600001","qrurl":"QRURL"}})";
  // A 500 with a data object shows the store's message as a duplicate order, and a 403 with a
  // message puts the code in the caption, even when data is null. The other replies get the
  // general connection text: no message, a code that is a string, a number of 10 characters where
  // the good one has 14, or a 500 without data. The last two cases pass creation and fail on the
  // image.
  const CreateCase cases[] = {
      {"duplicate order", R"({"code":500,"message":"您有未支付的订单","data":{}})", "",
       u"您有未支付的订单", u"重复订单", false},
      {"refused with a message", R"({"code":403,"message":"渠道已关闭","data":null})", "",
       u"渠道已关闭", u"错误代码：403", false},
      {"refused without a message", R"({"code":403,"data":{}})", "",
       u"无法连接服务器，请稍后重试！", u"发生错误", false},
      {"code as a string", R"({"code":"200","data":{"order_sn":"T2026121600001","qrurl":"x"}})", "",
       u"无法连接服务器，请稍后重试！", u"发生错误", false},
      {"order number of ten characters",
       R"({"code":200,"data":{"order_sn":"T202612160","qrurl":"QRURL"}})", "",
       u"无法连接服务器，请稍后重试！", u"发生错误", false},
      {"duplicate without data", R"({"code":500,"message":"重复"})", "",
       u"无法连接服务器，请稍后重试！", u"发生错误", false},
      {"QR image of 128 bytes", created, PaddedPng(128), u"无法连接服务器，请稍后重试！",
       u"发生错误", true},
      {"QR image that does not decode", created, std::string(400, 'x'),
       u"无法连接服务器，请稍后重试！", u"发生错误", true},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.what);
    FrameHarness h;
    ASSERT_TRUE(h.WaitForProductPage());
    std::string body = c.createBody;
    const std::string qrUrl = h.Store().BaseUrl() + "/qr/T2026121600001.png";
    // The 5 is the length of the placeholder. Bodies without it go out unchanged.
    if (auto at = body.find("QRURL"); at != std::string::npos) body.replace(at, 5, qrUrl);
    h.Store().SetEndpointReply("create", 200, body);
    if (!c.qrBody.empty()) h.Store().SetEndpointReply("qr", 200, c.qrBody);
    // Forgets the requests of the start, so the count for "/qr/" below covers this purchase alone.
    h.Store().ClearRequests();
    const std::string orderBefore = h.Frame().State().OrderSn();

    h.Click(u"ToAlipay");
    ASSERT_TRUE(PumpUntil([&] { return h.Text(u"PayStatus") == u"获取二维码失败"; }));
    ASSERT_EQ(h.Boxes().Count(), 1u);
    EXPECT_EQ(h.Boxes().Boxes()[0].text, c.boxText);
    EXPECT_EQ(h.Boxes().Boxes()[0].caption, c.caption);
    EXPECT_EQ(h.Boxes().Boxes()[0].icon, kit::MessageIcon::Error);
    EXPECT_EQ(h.TabOf(u"MainTablayout"), 0);
    EXPECT_EQ(h.Frame().State().pollingSuspended.load(), 1);
    EXPECT_TRUE(h.Find(u"closebtn")->IsEnabled());
    EXPECT_EQ(h.RequestCount("/qr/") > 0, c.expectQrRequest);
    // Checked only where the create reply itself was refused: the window must keep its previous
    // order number. In the image cases the store had already answered with a valid order.
    if (c.qrBody.empty()) {
      EXPECT_EQ(h.Frame().State().OrderSn(), orderBefore);
    }
  }
}

// The other side of the limit: the same picture padded to 128 bytes is refused in the table above,
// so one byte of size makes the whole difference.
TEST(Purchase, QrImageOfOneHundredTwentyNineBytesIsShown) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  h.Store().SetEndpointReply("qr", 200, PaddedPng(129));
  h.Click(u"ToWxpay");
  ASSERT_TRUE(PumpUntil([&] { return h.TabOf(u"QRTablayout") == 1; }));
  EXPECT_EQ(h.Boxes().Count(), 0u);
}

TEST(Purchase, BackButtonSuspendsPollingAndRestoresTheSelection) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  h.Click(u"ToWxpay");
  ASSERT_TRUE(PumpUntil([&] { return h.TabOf(u"QRTablayout") == 1; }));
  h.Frame().State().price = 1.0f;  // as a history order would have replaced it
  h.Click(u"PrevUI");
  EXPECT_EQ(h.TabOf(u"MainTablayout"), 0);
  EXPECT_EQ(h.Frame().State().pollingSuspended.load(), 1);
  EXPECT_FLOAT_EQ(h.Frame().State().price.load(), 29.9f);
  // With polling suspended no further status request goes out.
  apptest::Pump(100);
  // The count is taken after a first pump, so that a request already under way at the click is
  // included and not mistaken for a new one.
  const int before = h.RequestCount("/game/status/");
  apptest::Pump(200);
  EXPECT_EQ(h.RequestCount("/game/status/"), before);
}

struct PollCase {
  const char* what;
  std::string statusBody;
  // True when the reply must end the window with an error box; false when polling must go on as if
  // nothing had come.
  bool closes;
};

// Only the 404 that has both a message and a data object closes the window. Taking away the
// message, changing the code to 150 or making data an array each leaves it open without a box.
TEST(Polling, StoreErrorsCloseAndOtherRepliesAreIgnored) {
  const PollCase cases[] = {
      {"404 with a message closes", R"({"code":404,"message":"订单不存在","data":{}})", true},
      {"404 without a message is ignored", R"({"code":404,"data":{}})", false},
      {"150 with a message is ignored", R"({"code":150,"message":"稍候","data":{}})", false},
      {"data not an object is unusable", R"({"code":404,"message":"x","data":[]})", false},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.what);
    FrameHarness h;
    ASSERT_TRUE(h.WaitForProductPage());
    h.Store().SetEndpointReply("status", 200, c.statusBody);
    // The polls' answers wait until the QR code is shown: a closing answer could otherwise end
    // the window before the test sees the code.
    h.Store().SetStall("status", true);
    h.Click(u"ToWxpay");
    ASSERT_TRUE(PumpUntil([&] { return h.TabOf(u"QRTablayout") == 1; }));
    h.Store().SetStall("status", false);
    if (c.closes) {
      ASSERT_TRUE(PumpUntil([&] { return !h.Frame().IsWindow(); }));
      ASSERT_EQ(h.Boxes().Count(), 1u);
      EXPECT_EQ(h.Boxes().Boxes()[0].text, u"订单不存在");
      EXPECT_EQ(h.Boxes().Boxes()[0].caption, u"发生错误");
    } else {
      // Five counted polls give the ignored reply several chances to open a box or close the
      // window before both are checked.
      ASSERT_TRUE(PumpUntil([&] { return h.Frame().State().pollCount.load() >= 5; }));
      EXPECT_TRUE(h.Frame().IsWindow());
      EXPECT_EQ(h.Boxes().Count(), 0u);
    }
  }
}

TEST(Polling, GivesUpAfterThreeHundredRequestsCountedAcrossPages) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  // A well-formed reply for an unpaid order neither finishes nor closes anything, so the polling
  // can end only by its count.
  h.Store().SetEndpointReply("status", 200, R"({"code":200,"data":{"status":0}})");
  h.Click(u"ToWxpay");
  ASSERT_TRUE(PumpUntil([&] { return h.Frame().State().pollCount.load() >= 200; }, 60000));
  h.Click(u"PrevUI");
  const int afterFirstPage = h.Frame().State().pollCount.load();
  // The second payment page continues from a count of at least 200, so the remaining polls are far
  // fewer than a whole new run.
  h.Click(u"ToAlipay");
  ASSERT_TRUE(PumpUntil([&] { return h.Boxes().Count() >= 1; }, 60000));
  EXPECT_EQ(h.Boxes().Boxes()[0].text, u"等待时间太长，请重启后再次尝试！");
  EXPECT_EQ(h.Boxes().Boxes()[0].caption, u"超时退出");
  // The count stands one past the 300 of the test's name when the box appears: the step beyond the
  // limit is the one that gives up.
  EXPECT_EQ(h.Frame().State().pollCount.load(), 301);
  EXPECT_GE(afterFirstPage, 200);
  ASSERT_TRUE(PumpUntil([&] { return !h.Frame().IsWindow(); }));
}

TEST(DownloadList, IncompleteEntriesGetNoRowAndReportsFindTheirRow) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  // The middle entry has no url and gets no row, so the third entry becomes the row with index 1.
  const json files = json::parse(R"([
    {"name": "一", "file": "a.bin", "url": "https://127.0.0.1:1/a.bin"},
    {"name": "二", "file": "b.bin"},
    {"name": "三", "file": "c.bin", "url": "https://127.0.0.1:1/c.bin"}
  ])");
  // The join waits until the rows are there. Joining first would stop this thread from pumping
  // while the builder may still need the UI thread.
  std::thread builder([&] { h.Frame().Downloads().BuildFileList(files); });
  ASSERT_TRUE(PumpUntil([&] { return h.Frame().FileCount() == 2; }));
  builder.join();
  auto* list = dynamic_cast<kit::List*>(h.Find(u"Orders"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  kit::PaintManager& paint = h.Frame().GetPaintManager();
  // The list shows its rows through recycled row controls: each row is looked at where shown.
  list->ShowRow(1);
  kit::Control* second = list->GetItemAt(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(paint.FindSubControlByName(second, u"Filename")->GetText(), u"c.bin");
  EXPECT_EQ(paint.FindSubControlByName(second, u"State")->GetText(), u"就绪");

  // Reports as a transfer thread makes them (the page hands its set out on the UI thread only).
  download::TransferSet& transfers = h.Frame().Downloads().Transfers();
  std::thread reporter([&] {
    // The reports carry the number 2 and must land on the row with index 1. 500 of 1000 shows as
    // 50 on the progress bar.
    transfers.OnProgress(2, 1000, 500, u"00:00:01", 2048);
    transfers.OnStateChanged(2, 600);
    transfers.OnStateChanged(2, 400);  // a failed file keeps showing its failure
  });
  reporter.join();
  ASSERT_TRUE(PumpUntil(
      [&] { return paint.FindSubControlByName(second, u"State")->GetText() == u"下载失败"; }));
  // Gives the late 400 report time to arrive. Without this pump the check could pass before that
  // report had a chance to replace the failure text.
  apptest::Pump(150);
  EXPECT_EQ(paint.FindSubControlByName(second, u"State")->GetText(), u"下载失败");
  EXPECT_EQ(
      dynamic_cast<kit::Progress*>(paint.FindSubControlByName(second, u"Progress"))->GetValue(),
      50);
  EXPECT_EQ(paint.FindSubControlByName(second, u"Info")->GetText(), u"")
      << "a failed row keeps a running speed";
  list->ShowRow(0);
  ASSERT_NE(list->GetItemAt(0), nullptr);
  EXPECT_EQ(paint.FindSubControlByName(list->GetItemAt(0), u"State")->GetText(), u"就绪");
  // The failed file counts as finished, although nothing of it was completed; the untouched first
  // row does not count.
  EXPECT_EQ(h.Frame().FinishedCount(), 1);
}

// The test scenario with fault switches on one of its files.
FrameHarness::Options WithFileFault(int file, json fault) {
  FrameHarness::Options options;
  // The index counts from 0. On an array, nlohmann's operator[] adds null entries for an index
  // past the end, so a wrong one raises no error here.
  options.scenario["files"][file]["fault"] = std::move(fault);
  return options;
}

// Product page, WeChat Pay, the store marks the order paid: the file list with its three rows.
bool BuyAndReachTheFileList(FrameHarness& h) {
  // The comma expressions turn calls used for their effect into true, so the steps form one chain:
  // the first wait that fails ends it, and the caller's ASSERT_TRUE reports it.
  return h.WaitForProductPage() && (h.Click(u"ToWxpay"), true) &&
         PumpUntil([&] { return h.TabOf(u"QRTablayout") == 1; }) &&
         (h.Store().MarkPaid(NewestOrder(h)), true) &&
         PumpUntil([&] { return h.Frame().FileCount() == 3 && h.Boxes().Count() == 1; });
}

// Buys, downloads with a pause in between, and ends with the congratulation.
TEST(Downloads, PauseContinueAndTheEndOfAllFiles) {
  // Slows the first file so that it is still running when the test pauses it.
  FrameHarness h(WithFileFault(0, {{"throttle", 200000}}));
  ASSERT_TRUE(BuyAndReachTheFileList(h));

  h.Click(u"ToDownload");
  EXPECT_EQ(h.Text(u"ToDownload"), u"暂停下载");
  EXPECT_FALSE(h.Find(u"ChoiceDir")->IsEnabled());
  auto* list = dynamic_cast<kit::List*>(h.Find(u"Orders"));
  kit::PaintManager& paint = h.Frame().GetPaintManager();
  // Looks the row's control up at each call instead of keeping a pointer, because the list
  // recycles its row controls.
  auto stateOf = [&](int row) {
    return paint.FindSubControlByName(list->GetItemAt(row), u"State")->GetText();
  };
  ASSERT_TRUE(PumpUntil([&] { return stateOf(0) == u"开始下载"; }));
  h.Click(u"ToDownload");  // pause
  // The button changes at once with the click, while the row's state follows later and has to be
  // waited for.
  EXPECT_EQ(h.Text(u"ToDownload"), u"开始下载");
  ASSERT_TRUE(PumpUntil([&] { return stateOf(0) == u"下载暂停"; }));
  h.Click(u"ToDownload");  // continue
  ASSERT_TRUE(PumpUntil([&] { return !h.Exits().empty(); }, 60000));

  EXPECT_EQ(h.Exits(), std::vector<int>{0});
  const auto boxes = h.Boxes().Boxes();
  EXPECT_EQ(boxes.back().text, u"所有文件已全部下载完成，请按教程安装使用！");
  EXPECT_EQ(boxes.back().caption, u"恭喜您!");
  EXPECT_EQ(boxes.back().detail, u"点击“确定”后将打开下载文件夹，程序随即关闭。");
  EXPECT_FALSE(h.Find(u"ToDownload")->IsVisible());
  // The folder the files are in.
  ASSERT_EQ(h.Opener().Opened(),
            std::vector<std::u16string>{platform::FromUtf8(h.SaveDir().string())});
  for (const char* name : {"game.bin", "trainer.bin"}) {
    const std::string bytes = ReadFile(h.SaveDir() / name);
    // Compares only as many bytes as the file has, so a file cut short would pass here; the size
    // check below catches that for game.bin.
    EXPECT_EQ(bytes, testsupport::GeneratedFileBytes(name, 0, bytes.size())) << name;
  }
  EXPECT_EQ(ReadFile(h.SaveDir() / "game.bin").size(), 300000u);
  EXPECT_EQ(ReadFile(h.SaveDir() / "readme.txt"), "hello\n");
  EXPECT_FALSE(std::filesystem::exists(h.SaveDir() / "game.bin.tmp"));
}

TEST(Downloads, AFailedFileIsReportedAndTheProgramGoesOn) {
  FrameHarness h(WithFileFault(1, {{"status", 404}}));
  ASSERT_TRUE(BuyAndReachTheFileList(h));
  h.Click(u"ToDownload");
  // The first box is the payment's confirmation, so the failure report is the second.
  ASSERT_TRUE(PumpUntil([&] { return h.Boxes().Count() >= 2; }, 60000));
  // Leaves time for a wrong exit or an opened folder to show up before their absence is checked.
  apptest::Pump(200);
  const auto boxes = h.Boxes().Boxes();
  EXPECT_EQ(boxes.back().text, u"部分文件无法下载，请联系客服。");  // a 404: not for a new run
  EXPECT_EQ(boxes.back().caption, u"发生错误");
  EXPECT_TRUE(h.Exits().empty());
  EXPECT_TRUE(h.Opener().Opened().empty());
  EXPECT_TRUE(h.Frame().IsWindow());
}

TEST(SaveFolder, ChoiceIsCheckedAndShown) {
  FrameHarness h;
  ASSERT_TRUE(h.WaitForProductPage());
  EXPECT_EQ(h.Text(u"SaveDir"), platform::FromUtf8(h.SaveDir().string()));
  EXPECT_EQ(h.Text(u"DiskSpace").rfind(u"剩余: ", 0), 0u);

  const auto chosen = h.SaveDir() / "我的 游戏";
  std::filesystem::create_directories(chosen);
  // One answer for each of the four clicks: a relative path, a folder that is not there, a
  // cancelled dialog and a good folder. Only the first two may open a box, hence the two boxes
  // expected below.
  h.Browser().QueueAnswer(u"relative/folder");
  h.Browser().QueueAnswer(platform::FromUtf8((h.SaveDir() / "missing").string()));
  h.Browser().QueueAnswer(std::nullopt);
  h.Browser().QueueAnswer(platform::FromUtf8(chosen.string()));
  for (int i = 0; i < 4; ++i) h.Click(u"ChoiceDir");

  const auto boxes = h.Boxes().Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"您设置的文件夹非本地磁盘，请重新设置。");
  EXPECT_EQ(boxes[1].text, u"您设置的文件夹不存在，请重新设置。");
  EXPECT_EQ(boxes[0].caption, u"提示");
  EXPECT_EQ(boxes[0].icon, kit::MessageIcon::Information);
  EXPECT_EQ(download::SaveFolder(), chosen.string());
  EXPECT_EQ(h.Text(u"SaveDir"), platform::FromUtf8(chosen.string()));
  EXPECT_EQ(h.Browser().Titles()[0], u"请选择您的配置存放文件夹:");
}

}  // namespace
