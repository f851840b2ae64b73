#pragma once
// Run-time controls of the store that tests drive through the admin endpoints: fault switches per
// delivered file, reply overrides and stalls per endpoint and the log of requests as they were
// received.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
}

namespace demostore {

// Fault switches of one delivered file. JSON keys: status, body, no_length, ignore_range,
// accept_ranges,
// reset_at, reset_random, stall_at, stall_seconds, throttle, version, size, validator, range_reply,
// corrupt, redirect, times, then (the switches that apply once times is used up), skip (that many
// requests first see none).
struct FileFault {
  std::optional<int> status;        // answer this status with a short body instead of the file
  std::optional<std::string> body;  // serve these bytes instead of the file's content
  bool noLength = false;            // chunked transfer, no Content-Length
  bool ignoreRange = false;         // answer 200 with the whole body even when a range was asked
  // Whether answers say "Accept-Ranges: bytes"; unset: unless ranges are ignored.
  std::optional<bool> acceptRanges;
  std::optional<std::uint64_t> resetAt;  // close the connection after this many body bytes
  // Each answer is cut with this chance, after a random number of its body bytes: a flaky route.
  double resetRandom = 0;
  std::optional<std::uint64_t> stallAt;  // stop sending after this many body bytes ...
  double stallSeconds = 0;               // ... for this long (0: until the store stops)
  std::uint64_t throttle = 0;            // bytes per second per transfer, 0: unlimited
  // A new version of generated content published under the same URL: other bytes, another
  // validator, and optionally another length.
  std::uint64_t version = 0;
  std::optional<std::uint64_t> size;
  // Which validator the replies carry: "etag" (default), "last_modified" or "none".
  std::string validator = "etag";
  // How a range is answered wrongly: "" (correctly), "from_zero" (206 announcing and sending the
  // whole file) or "star" (206 with "Content-Range: bytes */N" and the whole file).
  std::string rangeReply;
  // Serve the file with one wrong byte (in its middle), length and validator unchanged: what a
  // bad proxy or disk does, which only the file's digest can tell.
  bool corrupt = false;
  // Answer "302 Found" with this Location instead of the file (a mirror, or a downgrade to http).
  std::optional<std::string> redirect;
};

FileFault ParseFileFault(const nlohmann::json& fault);

struct EndpointReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  int remaining = -1;  // replies left before the override ends; -1: until cleared
};

class Controls {
 public:
  void Record(const httplib::Request& request);
  nlohmann::json Requests() const;
  void ClearRequests();

  // An empty or null fault clears the file's switches. "times" limits how many requests see them.
  void SetFault(const std::string& file, const nlohmann::json& fault);
  // The fault the next request of file meets; scenarioFault applies while no switch was set.
  FileFault TakeFault(const std::string& file, const nlohmann::json& scenarioFault);

  void SetReply(const std::string& endpoint, std::optional<EndpointReply> reply);
  std::optional<EndpointReply> TakeReply(const std::string& endpoint);

  // A stalled endpoint ("create", "status", or "files": every delivered file, HEAD included) takes
  // requests and answers none of them until the stall is lifted; a request held when the store
  // stops is dropped unanswered, so a client that gave up on it never makes the store act on it.
  void SetStall(const std::string& endpoint, bool on);
  // Waits while endpoint is stalled. False when the store is stopping: drop the request.
  bool WaitWhileStalled(const std::string& endpoint);

  std::atomic<bool> stopping{false};

 private:
  mutable std::mutex mutex_;
  nlohmann::json requests_ = nlohmann::json::array();
  std::map<std::string, nlohmann::json> faults_;
  std::map<std::string, EndpointReply> replies_;
  std::map<std::string, bool> stalls_;
  std::condition_variable stallLifted_;
};

}  // namespace demostore
