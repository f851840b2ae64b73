/*
 * Answers the client's requests for the product, new orders, order status, QR images and the
 * payment and help pages. A wrapper records each request before its handler runs, and every
 * handler but the help page lets a prepared test reply take the place of its own. An order is
 * created first, its QR image leads to the payment page, opening that page marks it scanned and
 * submitting the form marks it paid. The status reply lists the files only after that.
 */
#include <httplib.h>
#include <strings.h>
#include <zlib.h>

#include <cctype>
#include <climits>
#include <cstdio>

#include "qr_png.h"
#include "store_service.h"

namespace demostore {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// The HTTP status is 200 even for refusals; the error is carried by the code member in the body.
void SendJson(httplib::Response& res, const nlohmann::json& document) {
  res.status = 200;
  res.set_content(document.dump(), kJson);
}

void SendEnvelope(httplib::Response& res, int code, const std::string& message,
                  nlohmann::json data) {
  SendJson(res, {{"code", code}, {"message", message}, {"data", std::move(data)}});
}

// A test may replace an endpoint's reply; true when it did and the reply is sent.
bool SendOverride(StoreService& service, const std::string& endpoint, httplib::Response& res) {
  auto reply = service.controls.TakeReply(endpoint);
  if (!reply) return false;
  res.status = reply->status;
  std::string contentType = kJson;
  for (const auto& [name, value] : reply->headers) {
    // Content-Type is held back for set_content, which sets that header itself. Header names
    // ignore case, hence strcasecmp.
    if (strcasecmp(name.c_str(), "Content-Type") == 0) {
      contentType = value;
    } else {
      res.set_header(name, value);
    }
  }
  res.set_content(reply->body, contentType);
  return true;
}

// The result points into the product document and is valid only while that document is unchanged.
// When two entries share an id, the first one wins.
const nlohmann::json* FindEntry(const nlohmann::json& product, const char* list, std::int32_t id) {
  // The const operator[] must not be used with a missing key, so contains comes first.
  if (!product.contains(list) || !product[list].is_array()) return nullptr;
  for (const auto& entry : product[list]) {
    // The fallback keeps an entry without an id from matching an ordinary value such as -1.
    if (entry.is_object() && entry.value("id", INT32_MIN) == id) return &entry;
  }
  return nullptr;
}

// On failure id is left as it was.
bool ParseId(const std::string& text, std::int32_t& id) {
  try {
    std::size_t used = 0;
    const long value = std::stol(text, &used);
    // stol stops at the first character it cannot use: for "12abc" it reads 2 of 5 characters, so
    // the text is refused. The range check matters where long is wider than 32 bits.
    if (used != text.size() || value < INT32_MIN || value > INT32_MAX) return false;
    id = static_cast<std::int32_t>(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Leaves out the hwid and the QR fetch time, which the saved form of an order does contain.
nlohmann::json HistoryEntry(const Order& order) {
  return {{"order_sn", order.order_sn},   {"payby", order.payby},
          {"price", order.price},         {"title", order.title},
          {"status", order.status},       {"create_at", order.create_at},
          {"productid", order.productid}, {"pluginid", order.pluginid}};
}

void HandleProduct(StoreService& service, const httplib::Request& req, httplib::Response& res) {
  if (SendOverride(service, "game", res)) return;
  const auto& behaviour = service.scenario.behaviour;
  // A configured refusal comes before the parameter checks, and its reply has no data member.
  if (behaviour.productRefusalCode) {
    SendJson(res, {{"code", *behaviour.productRefusalCode},
                   {"message", behaviour.productRefusalMessage}});
    return;
  }
  const std::string hwid = req.get_param_value("hwid");
  // verify has to be present but may be empty, while hwid may not be empty.
  if (hwid.empty() || !req.has_param("verify")) {
    SendEnvelope(res, 400, "请求参数不完整", nlohmann::json::object());
    return;
  }
  if (req.get_param_value("gameid") != "100") {
    SendEnvelope(res, 404, "商品不存在", nlohmann::json::object());
    return;
  }
  // Works on a copy, because the members added below belong to this reply and the scenario is
  // shared by all requests.
  nlohmann::json data = service.scenario.product;
  const std::string verify = req.get_param_value("verify");
  // The reply carries the CRC-32 of the verify text as an unsigned number: "123456789" gives
  // 3421780262. It replaces any verify member of the product document.
  data["verify"] = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(verify.data()), static_cast<uInt>(verify.size())));
  data["history"] = nlohmann::json::array();
  for (const auto& order : service.orders.HistoryOf(hwid))
    data["history"].push_back(HistoryEntry(order));
  SendEnvelope(res, 200, "ok", std::move(data));
}

void HandleCreate(StoreService& service, const httplib::Request& req, httplib::Response& res) {
  // The stall comes before the override, so a prepared reply is held back too. When the wait
  // returns false, the handler leaves the response unfilled.
  if (!service.controls.WaitWhileStalled("create")) return;
  if (SendOverride(service, "create", res)) return;
  const std::string hwid = req.get_param_value("hwid");
  const std::string payby = req.get_param_value("payby");
  std::int32_t productid = 0;
  std::int32_t pluginid = 0;
  // A missing productid or pluginid arrives as empty text, which ParseId refuses, so both must be
  // sent even when no plugin is chosen.
  if (hwid.empty() || !ParseId(req.get_param_value("productid"), productid) ||
      !ParseId(req.get_param_value("pluginid"), pluginid)) {
    SendEnvelope(res, 400, "请求参数不完整", nlohmann::json::object());
    return;
  }
  if (req.get_param_value("gameid") != "100") {
    SendEnvelope(res, 404, "商品不存在", nlohmann::json::object());
    return;
  }
  if (payby != "wxpay" && payby != "alipay") {
    SendEnvelope(res, 400, "不支持的支付方式", nlohmann::json::object());
    return;
  }
  const auto& product = service.scenario.product;
  const nlohmann::json* item = FindEntry(product, "items", productid);
  if (item == nullptr) {
    SendEnvelope(res, 404, "所选版本不存在", nlohmann::json::object());
    return;
  }
  // Any id that names no plugin means "no plugin", as the client sends -1 without a choice.
  const nlohmann::json* plugin = FindEntry(product, "plugins", pluginid);
  // Checked before Create, which would otherwise add the new order to the very list being
  // searched.
  if (service.scenario.behaviour.rejectDuplicateUnpaid &&
      service.orders.HasUnpaid(hwid, productid, pluginid, payby)) {
    SendEnvelope(res, 500, service.scenario.behaviour.duplicateMessage, nlohmann::json::object());
    return;
  }
  // Price and title come from the scenario, never from the request. An item at 99 with a plugin at
  // 20 makes an order of 119, with the plugin's name added after a plus sign.
  double price = item->value("price", 0.0);
  std::string title = product.value("title", "") + " " + item->value("product", "");
  if (plugin != nullptr) {
    price += plugin->value("price", 0.0);
    title += " + " + plugin->value("product", "");
  }
  const Order order = service.orders.Create(hwid, productid, pluginid, payby, price, title);
  SendEnvelope(res, 200, "ok",
               {{"order_sn", order.order_sn},
                {"qrurl", service.baseUrl + "/qr/" + order.order_sn + ".png"},
                {"price", order.price}});
}

void HandleStatus(StoreService& service, const httplib::Request& req, httplib::Response& res) {
  if (!service.controls.WaitWhileStalled("status")) return;
  if (SendOverride(service, "status", res)) return;
  // Find also applies automatic payment, so polling this address is enough to move an order on to
  // paid.
  const auto order = service.orders.Find(req.matches[1].str());
  if (!order) {
    SendEnvelope(res, 404, "订单不存在", nlohmann::json::object());
    return;
  }
  nlohmann::json data{{"order_sn", order->order_sn}, {"status", order->status}};
  // Before payment the reply has no files member at all, rather than an empty list.
  if (order->status == 2) {
    data["files"] = nlohmann::json::array();
    for (const auto& file : service.scenario.files) {
      nlohmann::json entry{
          {"name", file.name},
          {"file", file.file},
          {"url", file.url ? *file.url : service.baseUrl + "/files/" + PercentEncode(file.file)}};
      // The client checks the bytes it receives against it; a file served elsewhere has none.
      if (std::string digest = service.digests.Sha256(file); !digest.empty()) {
        entry["sha256"] = std::move(digest);
      }
      data["files"].push_back(std::move(entry));
    }
  }
  SendEnvelope(res, 200, "ok", std::move(data));
}

void HandleQrImage(StoreService& service, const httplib::Request& req, httplib::Response& res) {
  if (SendOverride(service, "qr", res)) return;
  const std::string orderSn = req.matches[1].str();
  // Refuses unknown numbers before any encoding work.
  if (!service.orders.Find(orderSn)) {
    res.status = 404;
    res.set_content("no such order", "text/plain");
    return;
  }
  // The code holds the payment page's address, so scanning it leads to the GET route that marks
  // the order scanned.
  const std::string png = MakeQrPng(service.baseUrl + "/pay/" + orderSn);
  if (png.empty()) {
    res.status = 500;
    res.set_content("QR encoding failed", "text/plain");
    return;
  }
  // Noted only once the image exists, so a failed encoding does not start the automatic payment
  // clock.
  service.orders.NoteQrFetched(orderSn);
  res.status = 200;
  res.set_content(png, "image/png");
}

std::string PayPage(const Order& order, const std::string& action) {
  char price[32];
  // Two decimals for display only; the order keeps its full value.
  std::snprintf(price, sizeof price, "%.2f", order.price);
  const bool paid = order.status >= 2;
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tarnwick 演示支付</title></head>"
      "<body style=\"font-family:sans-serif;text-align:center;margin-top:3em\">"
      "<h2>演示支付</h2><p>订单号 " +
      order.order_sn + "</p><p>金额 ￥" + price + "</p>";
  // A paid order gets no form, so the page offers no second payment.
  page += paid ? "<p>已付款，请回到客户端下载。</p>"
               : "<form method=\"post\" action=\"" + action +
                     "\"><button type=\"submit\" "
                     "style=\"font-size:1.5em\">确认付款</button></form>";
  return page + "</body></html>";
}

void HandlePayPage(StoreService& service, const httplib::Request& req, httplib::Response& res,
                   int status) {
  if (SendOverride(service, "pay", res)) return;
  const std::string orderSn = req.matches[1].str();
  // Advance runs before Find so that the page shows the new state: a POST gets the paid text in
  // its own reply. Its result can be ignored because Find reports an unknown order just below.
  // Reopening the page of a paid order does not take it back to scanned.
  service.orders.Advance(orderSn, status);
  const auto order = service.orders.Find(orderSn);
  if (!order) {
    res.status = 404;
    res.set_content("<!doctype html><p>订单不存在</p>", "text/html; charset=utf-8");
    return;
  }
  res.status = 200;
  res.set_content(PayPage(*order, "/pay/" + orderSn), "text/html; charset=utf-8");
}

// Target of the product's service links (customer service, remote assistance, archiving tool).
void HandleHelpPage(StoreService&, const httplib::Request& req, httplib::Response& res) {
  res.status = 200;
  res.set_content(
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tarnwick 演示商店</title></head>"
      "<body style=\"font-family:sans-serif\"><h2>演示商店帮助页</h2><p>" +
          req.matches[1].str() /* letters, digits, "_" and "-" only */ + "</p></body></html>",
      "text/html; charset=utf-8");
}

}  // namespace

// Keeps the unreserved URL characters and escapes every other byte: "a b.zip" becomes "a%20b.zip".
std::string PercentEncode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a negative char would be invalid for isalnum and would give a wrong
  // index into kHex.
  for (unsigned char c : text) {
    // isalnum depends on the locale, so the limit forces each byte of a multi-byte UTF-8 character
    // to be escaped: E4 B8 AD becomes %E4%B8%AD.
    if (std::isalnum(c) != 0 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

void RegisterStoreRoutes(httplib::Server& server, StoreService& service) {
  // The handler is copied into the route but the service is held by reference, so the service must
  // outlive the server.
  auto recorded = [&service](auto handler) {
    return [&service, handler](const httplib::Request& req, httplib::Response& res) {
      service.controls.Record(req);
      handler(service, req, res);
    };
  };
  server.Post("/game", recorded(HandleProduct));
  server.Post("/game/create", recorded(HandleCreate));
  // This pattern also takes an empty or odd order number, which then gets the handler's own "no
  // such order" envelope instead of the server's plain 404.
  server.Get(R"(/game/status/(.*))", recorded(HandleStatus));
  server.Get(R"(/qr/([^/]+)\.png)", recorded(HandleQrImage));
  // The allowed characters matter because the help page puts the match into its HTML unescaped;
  // widening the pattern means escaping there.
  server.Get(R"(/help/([A-Za-z0-9_-]+))", recorded(HandleHelpPage));
  // Opening the page counts as the scan, status 1.
  server.Get(R"(/pay/([^/]+))", recorded([](StoreService& s, const httplib::Request& q,
                                            httplib::Response& r) { HandlePayPage(s, q, r, 1); }));
  // Submitting the form counts as the payment, status 2, even when the page was never opened
  // first.
  server.Post(R"(/pay/([^/]+))", recorded([](StoreService& s, const httplib::Request& q,
                                             httplib::Response& r) { HandlePayPage(s, q, r, 2); }));
}

}  // namespace demostore
