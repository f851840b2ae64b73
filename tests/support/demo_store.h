#pragma once
// Test fixture: runs the real demo-store program on 127.0.0.1 (a free port, a fresh state
// directory, its own CA) and drives its admin endpoints. Used by the store, download and pages
// tests.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RecordedRequest {
  std::string method;
  std::string path;    // decoded path
  std::string target;  // path and query exactly as received
  std::string query;   // raw query string (after '?'), empty when none
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int remotePort = 0;  // the client's port: requests that share it came over one connection

  // Number of headers called name (case-insensitive) and the first one's value ("" when none).
  int HeaderCount(const std::string& name) const;
  std::string Header(const std::string& name) const;
};

class DemoStore {
 public:
  struct Options {
    std::string stateDir;       // empty: a fresh temporary directory, removed afterwards
    double autoPaySeconds = 0;  // as --auto-pay; 0 keeps the scenario's setting
    bool verbose = false;       // the store logs every request on standard error
  };

  // Starts the store with scenario (the JSON of a scenario file, see tools/demo-store/README.md)
  // and waits until it listens. Throws std::runtime_error when it does not come up.
  static std::unique_ptr<DemoStore> Start(const nlohmann::json& scenario, Options options);
  static std::unique_ptr<DemoStore> Start(const nlohmann::json& scenario) {
    return Start(scenario, Options{});
  }
  // The scenario shipped with the demo (tools/demo-store/scenarios/sample.json).
  static nlohmann::json SampleScenario();

  ~DemoStore();
  DemoStore(const DemoStore&) = delete;
  DemoStore& operator=(const DemoStore&) = delete;

  std::string BaseUrl() const { return baseUrl_; }  // https://127.0.0.1:PORT
  int Port() const { return port_; }
  std::string CaFile() const { return caFile_; }  // the CA certificate a client must trust
  std::string StateDir() const { return stateDir_; }
  // URL at which the store serves a delivered file of the scenario.
  std::string FileUrl(const std::string& file) const;

  // Fault switches of a delivered file: status, body, no_length, ignore_range, reset_at,
  // stall_at + stall_seconds, throttle, times (see the README). An empty object clears them.
  void SetFileFault(const std::string& file, const nlohmann::json& fault);
  // Replaces the reply of "game", "create", "status", "qr" or "pay" until cleared (or times
  // replies).
  void SetEndpointReply(const std::string& endpoint, int httpStatus, const std::string& body,
                        const nlohmann::json& headers = nlohmann::json::object(), int times = -1);
  void ClearEndpointReply(const std::string& endpoint);
  // Holds every request of "create", "status" or "files" (any delivered file) unanswered while on;
  // requests still held when the store stops are dropped without effect (no order is created).
  void SetStall(const std::string& endpoint, bool on);

  void MarkScanned(const std::string& orderSn);
  void MarkPaid(const std::string& orderSn);
  nlohmann::json Orders(const std::string& hwid) const;  // the store's orders of hwid, newest first

  std::vector<RecordedRequest> Requests() const;  // every non-admin request, in arrival order
  void ClearRequests();

  // Stops the store (SIGTERM, then SIGKILL) and waits for it; the destructor does this too.
  void Stop();

  // Makes path a link to /dev/full, so that every write into that file meets a full disk, until
  // the returned object goes, which removes the link; it must go before the store. Under Wine the
  // Linux side makes and removes the link (demo_store_win.cpp): Wine's file calls fail on a
  // device, so a Windows program can remove no such link, and std::filesystem::remove_all of
  // its folder loops for ever there.
  [[nodiscard]] std::shared_ptr<void> LinkToFullDevice(const std::string& path) const;

 private:
  DemoStore() = default;
  nlohmann::json Admin(const std::string& method, const std::string& path,
                       const nlohmann::json& body) const;

  pid_t pid_ = -1;
  int lifeline_ = -1;  // the write end of the pipe the store watches; it stops when it closes
  int port_ = 0;
  std::string baseUrl_;
  std::string caFile_;
  std::string stateDir_;
  std::string workDir_;
  bool ownsStateDir_ = false;
  std::intptr_t launcher_ = -1;  // Windows: the connection to demo-store-launcher
};

// The bytes the store serves for a file of the scenario given by "size" (generated content), or
// for a later version of it (the "version" fault switch).
std::string GeneratedFileBytes(const std::string& file, std::uint64_t offset, std::size_t length,
                               std::uint64_t version = 0);

}  // namespace testsupport
