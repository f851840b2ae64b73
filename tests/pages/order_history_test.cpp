// The order history alone: its rows and their requests for well-formed and malformed entries, and
// the main window's two requests, paying an earlier order again and downloading one again.
#include <gtest/gtest.h>

#include "exec/task_queue.h"
#include "pages/download_page.h"
#include "pages/order_history.h"
#include "pages/order_rows.h"
#include "pages/payment_page.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/client_scenario.h"
#include "tests/support/comma_locale.h"

namespace {

using nlohmann::json;
using pagetest::PageWorld;
using testsupport::TestHistory;

// Wraps a history in the shape of a successful product reply: code 200, with the entries under
// data.history beside the usual test product.
json ProductDocument(const json& history) {
  json data = testsupport::TestProduct();
  data["history"] = history;
  return json({{"code", 200}, {"data", data}});
}

// The history window's list, built from the skin without a window.
struct OrdersList {
  OrdersList() {
    kit::DialogBuilder builder;
    paint.AttachRoot(builder.Create(u"OrdersDlg.xml", paint));
  }
  kit::List* List() { return paint.Find<kit::List>(u"Orders"); }
  std::u16string Text(int row, std::u16string_view name) {
    // Looked up inside the row, since every row repeats names such as Status and Price; a search
    // of the whole dialog could not say which row it found.
    kit::Control* control = paint.FindSubControlByName(List()->GetItemAt(row), name);
    return control != nullptr ? control->GetText() : u"<missing>";
  }
  kit::PaintManager paint{nullptr};
};

TEST(OrderHistory, RowsAndTheirRequestsForWellFormedAndMalformedEntries) {
  testsupport::CommaLocale comma;  // figures never follow a decimal-comma locale
  json history = TestHistory();
  history.push_back({{"order_sn", "H9"}, {"payby", "wxpay"}, {"price", "5"}, {"title", 7}});
  history.push_back({{"order_sn", "H8"}, {"payby", "wxpay"}, {"status", 2.5}});
  history.push_back({{"order_sn", "H7"}, {"payby", "wxpay"}, {"status", "2"}});
  // Even an entry that is no object gets a row. Skipping it would shift the rows after it away
  // from their positions in the history, and requests are looked up by position.
  history.push_back("not an order");
  const json document = ProductDocument(history);
  OrdersList orders;
  ASSERT_NE(orders.List(), nullptr);
  pages::FillOrderRows(orders.paint, orders.List(), document);
  // Three entries from TestHistory plus the four added above.
  ASSERT_EQ(orders.List()->GetCount(), 7);

  struct Row {
    std::u16string status;
    std::u16string handle;
    std::u16string price;
    std::u16string version;
    std::optional<std::uint32_t> request;
  } expected[] = {
      {u"<c #1473e6>已支付</c>", u"去下载", u"12.00", u"已付版本", pages::kWmHistoryDownload},
      {u"<c #ff0000>未支付</c>", u"去支付", u"19.90", u"T", pages::kWmHistoryPay},
      {u"正在支付", u"去支付", u"5.00", u"支付中", pages::kWmHistoryPay},
      // A string price and a numeric title leave their labels empty; without a status the
      // button only closes the window.
      {u"<c #ff0000>未支付</c>", u"去支付", u"", u"", std::nullopt},
      {u"<c #1473e6>已支付</c>", u"去下载", u"", u"", pages::kWmHistoryDownload},  // 2.5 reads 2
      {u"<c #ff0000>未支付</c>", u"去支付", u"", u"", pages::kWmHistoryPay},  // "2" is no number
      {u"<c #ff0000>未支付</c>", u"去支付", u"", u"", std::nullopt},
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    // Each row's button carries its row number in its name, item_0 to item_6 here. Adding i to the
    // character 0 gives a single digit, so this way of building the name holds for at most ten
    // rows.
    const std::u16string handleName = u"item_" + std::u16string(1, char16_t(u'0' + i));
    EXPECT_EQ(orders.Text(i, u"Status"), expected[i].status);
    EXPECT_EQ(orders.Text(i, handleName), expected[i].handle);
    EXPECT_EQ(orders.Text(i, u"Price"), expected[i].price);
    EXPECT_EQ(orders.Text(i, u"Version"), expected[i].version);
    // The tag holds the same index that OrderRowRequest takes, which ties a button to its history
    // entry.
    EXPECT_EQ(orders.paint.FindControl(handleName)->GetTag(), static_cast<std::uintptr_t>(i));
    EXPECT_EQ(pages::OrderRowRequest(document, static_cast<std::uintptr_t>(i)),
              expected[i].request);
  }
  EXPECT_EQ(orders.Text(0, u"Time"), u"2026-12-01 10:00:00");
  // A reader tells the rows apart by their names: time, title, price and state as shown, the
  // parts an entry lacks (or holds in another type) left out.
  EXPECT_EQ(orders.List()->GetItemAt(0)->GetAccessName(),
            u"2026-12-01 10:00:00，已付版本，12.00元，已支付");
  EXPECT_EQ(orders.List()->GetItemAt(3)->GetAccessName(), u"未支付");
  // Index 7 is one past the last entry, and the empty object below has no history at all; both
  // must give no request.
  EXPECT_EQ(pages::OrderRowRequest(document, 7), std::nullopt);
  EXPECT_EQ(pages::OrderRowRequest(json::object(), 0), std::nullopt);
}

// The history page with the payment and download pages it hands orders to; its tasks run on
// the program's task queue.
struct HistoryWorld {
  // The members are built in declaration order: world comes first because the pages take its
  // context, and orders last because it refers to both payment and downloads.
  explicit HistoryWorld(const json& history = TestHistory())
      : world(testsupport::TestScenario()),
        downloads(world.Context(), [](std::function<void()>) { return false; }),
        payment(world.Context(), downloads),
        orders(world.Context(), payment, downloads,
               [](std::function<void()> task) { TaskQueue::Instance().Post(std::move(task)); }) {
    world.state.SetProduct(ProductDocument(history));
  }
  // The body of a destructor runs before the members are destroyed, so shutdown begins and the
  // queue is stopped while the pages its tasks refer to still exist.
  ~HistoryWorld() {
    world.BeginShutdown();
    TaskQueue::Instance().Stop();
  }
  PageWorld world;
  pages::DownloadPage downloads;
  pages::PaymentPage payment;
  pages::OrderHistory orders;
};

TEST(OrderHistory, PayingAnEarlierOrderAgainOpensItsPaymentPage) {
  HistoryWorld w;
  // The order, pay method, ids and price must be in the shared state as soon as the call returns;
  // the payment page's code appears only later, while the host pumps.
  w.orders.OnHistoryPay(1);
  EXPECT_EQ(w.world.state.OrderSn(), "H0000000001");
  EXPECT_EQ(w.world.state.Payby(), "wxpay");
  EXPECT_EQ(w.world.state.productid.load(), 1);
  EXPECT_EQ(w.world.state.pluginid.load(), 11);
  EXPECT_FLOAT_EQ(w.world.state.price.load(), 19.9f);
  ASSERT_TRUE(w.world.host.PumpUntil([&] { return w.world.host.TabOf(u"QRTablayout") == 1; }))
      << "the payment page never showed its code";
  EXPECT_EQ(w.world.host.Text(u"WaresDetail"),
            u"<f 11><c #07070d>订单详情：</c><c #ff0000>T</c></f>");
  EXPECT_EQ(w.world.host.Text(u"PayStatus"), u"应付：19.90元");
  EXPECT_EQ(w.world.host.Text(u"PaywayName"), u"微信支付");
  // Exactly one create request: paying again goes through the server once, not once per repaint or
  // retry.
  EXPECT_EQ(w.world.RequestCount("/game/create"), 1);
}

TEST(OrderHistory, DownloadingAPaidOrderAgainFetchesItsFiles) {
  HistoryWorld w;
  // The status reply reports the order as paid, status 2, with two files, which is where the
  // FileCount of 2 below comes from.
  w.world.store->SetEndpointReply(
      "status", 200,
      json({{"code", 200},
            {"data", {{"status", 2}, {"files", w.world.FileList({"game.bin", "readme.txt"})}}}})
          .dump());
  // Seeded with values other than the expected 0 and 1, so the checks prove that OnHistoryDownload
  // itself resets the count and suspends polling.
  w.world.state.pollCount = 42;
  w.world.state.pollingSuspended = 0;
  w.orders.OnHistoryDownload(0);
  EXPECT_EQ(w.world.state.pollCount.load(), 0);
  EXPECT_EQ(w.world.state.pollingSuspended.load(), 1);
  EXPECT_EQ(w.world.state.OrderSn(), "H0000000002");
  ASSERT_TRUE(w.world.host.PumpUntil([&] { return w.world.host.TabOf(u"DownTablayout") == 1; }))
      << "the file list never came";
  EXPECT_EQ(w.world.host.TabOf(u"MainTablayout"), 2);
  EXPECT_EQ(w.downloads.FileCount(), 2);
  EXPECT_EQ(w.world.RequestCount("/game/status/H0000000002"), 1);
  // The order is already paid, so fetching its files must not create a new one.
  EXPECT_EQ(w.world.RequestCount("/game/create"), 0);
}

TEST(OrderHistory, BadIndicesAndIncompleteEntriesChangeNoOrder) {
  json history = TestHistory();
  history.push_back({{"order_sn", "H0000000009"}, {"payby", "wxpay"}, {"title", "无价"}});
  HistoryWorld w(history);
  w.world.state.SetOrderSn("CURRENT");
  w.orders.OnHistoryPay(99);
  w.orders.OnHistoryPay(static_cast<kit::WParam>(-1));
  // TestHistory fills positions 0 to 2, so the entry appended above is number 3.
  w.orders.OnHistoryPay(3);  // no price
  EXPECT_EQ(w.world.state.OrderSn(), "CURRENT");
  w.world.state.pollingSuspended = 0;
  w.world.state.pollCount = 7;
  // A bad index still suspends polling and clears the count, as the checks below show; only the
  // current order stays untouched.
  w.orders.OnHistoryDownload(static_cast<kit::WParam>(-1));
  EXPECT_EQ(w.world.state.pollingSuspended.load(), 1);
  EXPECT_EQ(w.world.state.pollCount.load(), 0);
  EXPECT_EQ(w.world.state.OrderSn(), "CURRENT");
  // Gives any task or UI work posted by mistake time to surface before the log and the requests
  // are checked. An empty log means no tab, timer, box or close was asked for.
  w.world.host.Pump(std::chrono::milliseconds(100));
  EXPECT_TRUE(w.world.host.Log().empty());
  EXPECT_EQ(w.world.RequestCount("/game/"), 0);
}

}  // namespace
