#pragma once
// What the store knows while it runs, and the registration of its routes on the HTTPS server.
#include <string>

#include "controls.h"
#include "file_digests.h"
#include "order_book.h"
#include "scenario.h"

namespace httplib {
class Server;
}

namespace demostore {

struct StoreService {
  StoreService(Scenario scenarioIn, const std::string& stateDir, double autoPaySeconds)
      : scenario(std::move(scenarioIn)), orders(stateDir, scenario.orders, autoPaySeconds) {}

  Scenario scenario;
  OrderBook orders;
  Controls controls;
  FileDigests digests;
  std::string baseUrl;  // https://127.0.0.1:PORT, known once the port is bound
  bool adminEnabled = false;
  bool verbose = false;
};

// /game, /game/create, /game/status/<sn>, the QR image and the pay page.
void RegisterStoreRoutes(httplib::Server& server, StoreService& service);
// /files/<file>: delivered files with HEAD, Range and the fault switches.
void RegisterFileRoutes(httplib::Server& server, StoreService& service);
// /_admin/...: the run-time controls for tests.
void RegisterAdminRoutes(httplib::Server& server, StoreService& service);

// Percent-encodes every byte except ASCII letters, digits and -._~ (for URLs the store hands out).
std::string PercentEncode(const std::string& text);

}  // namespace demostore
