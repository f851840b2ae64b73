/*
 * Lets a test steer a running store over HTTP and read back what it received. Handlers that take a
 * JSON body run inside WithJsonBody, which parses it, calls the action and turns an exception into
 * a 400 reply. The actions read their fields and pass them to service.controls or service.orders,
 * where the state lives and later requests meet it. The handlers hold the service by reference, so
 * it must outlive the server's use of them.
 */
#include <httplib.h>

#include <stdexcept>

#include "store_service.h"

namespace demostore {
namespace {

// Binary reply bodies (images) travel hex-encoded inside the JSON of an admin request.
std::string FromHex(const std::string& hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("body_hex holds a character that is not a hex digit");
  };
  // Checked first because the loop takes two digits per byte: "4f" gives 4 * 16 + 15 = 79.
  if (hex.size() % 2 != 0) throw std::invalid_argument("body_hex has an odd length");
  std::string bytes(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
  }
  return bytes;
}

void SendResult(httplib::Response& res, int status, const nlohmann::json& document) {
  res.status = status;
  res.set_content(document.dump(), "application/json; charset=utf-8");
}

// Runs an admin action on the request's JSON body; a malformed body answers 400 with the reason.
template <typename Action>
void WithJsonBody(const httplib::Request& req, httplib::Response& res, Action action) {
  try {
    const auto body = nlohmann::json::parse(req.body);
    // Missing keys and wrong types throw in here too, so they end as a 400 just like a body that
    // does not parse.
    action(body);
    // httplib leaves the status at -1 until a handler sets it, so an action that has answered for
    // itself keeps its reply.
    if (res.status == -1) SendResult(res, 200, {{"ok", true}});
  } catch (const std::exception& error) {
    SendResult(res, 400, {{"ok", false}, {"error", error.what()}});
  }
}

}  // namespace

void RegisterAdminRoutes(httplib::Server& server, StoreService& service) {
  if (!service.adminEnabled) return;
  server.Post("/_admin/fault", [&service](const httplib::Request& req, httplib::Response& res) {
    WithJsonBody(req, res, [&](const nlohmann::json& body) {
      // An absent "fault" becomes null, which SetFault takes as no fault.
      service.controls.SetFault(body.at("file").get<std::string>(),
                                body.value("fault", nlohmann::json()));
    });
  });
  server.Post("/_admin/reply", [&service](const httplib::Request& req, httplib::Response& res) {
    WithJsonBody(req, res, [&](const nlohmann::json& body) {
      const std::string endpoint = body.at("endpoint").get<std::string>();
      // Looked at before the other fields, so a clearing request needs only the endpoint.
      if (body.value("clear", false)) {
        service.controls.SetReply(endpoint, std::nullopt);
        return;
      }
      // Filled in completely before SetReply, so a bad field answers 400 and leaves an earlier
      // override in place.
      EndpointReply reply;
      reply.status = body.at("status").get<int>();
      reply.body = body.contains("body_hex") ? FromHex(body.at("body_hex").get<std::string>())
                                             : body.value("body", "");
      reply.remaining = body.value("times", -1);
      const nlohmann::json headers = body.value("headers", nlohmann::json::object());
      for (const auto& [name, value] : headers.items()) {
        reply.headers.emplace_back(name, value.get<std::string>());
      }
      service.controls.SetReply(endpoint, std::move(reply));
    });
  });
  server.Post("/_admin/stall", [&service](const httplib::Request& req, httplib::Response& res) {
    WithJsonBody(req, res, [&](const nlohmann::json& body) {
      service.controls.SetStall(body.at("endpoint").get<std::string>(), body.value("on", true));
    });
  });
  server.Post("/_admin/order", [&service](const httplib::Request& req, httplib::Response& res) {
    WithJsonBody(req, res, [&](const nlohmann::json& body) {
      if (!service.orders.Advance(body.at("order_sn").get<std::string>(),
                                  body.at("status").get<int>())) {
        // Sets the status, which keeps WithJsonBody from adding its own 200.
        SendResult(res, 404, {{"ok", false}, {"error", "no such order"}});
      }
    });
  });
  server.Get("/_admin/orders", [&service](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& order : service.orders.HistoryOf(req.get_param_value("hwid"))) {
      list.push_back(OrderToJson(order));
    }
    SendResult(res, 200, list);
  });
  server.Get("/_admin/requests", [&service](const httplib::Request&, httplib::Response& res) {
    SendResult(res, 200, service.controls.Requests());
  });
  server.Post("/_admin/requests/clear",
              [&service](const httplib::Request&, httplib::Response& res) {
                // Goes without WithJsonBody, which would refuse an empty body.
                service.controls.ClearRequests();
                SendResult(res, 200, {{"ok", true}});
              });
}

}  // namespace demostore
