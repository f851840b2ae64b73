/*
 * Holds the switches that tests set and the log of requests, all behind one mutex because server
 * threads and admin requests meet here. The Set methods store a switch, and the Take methods hand
 * it to one request and count it down in the same locked step, so two requests cannot use up the
 * same turn. Faults stay as JSON until they are taken, since their "skip" and "times" counters are
 * kept in that JSON. Stalled requests sleep on a condition variable that SetStall notifies.
 */
#include "controls.h"

#include <httplib.h>

#include <chrono>

namespace demostore {

// Anything but an object gives the defaults. Optional fields are filled only when their key is
// present, so a reader can tell "not set" from zero; "skip", "times" and "then" are left to
// TakeFault.
FileFault ParseFileFault(const nlohmann::json& fault) {
  FileFault parsed;
  if (!fault.is_object()) return parsed;
  if (fault.contains("status")) parsed.status = fault["status"].get<int>();
  if (fault.contains("body")) parsed.body = fault["body"].get<std::string>();
  parsed.noLength = fault.value("no_length", false);
  parsed.ignoreRange = fault.value("ignore_range", false);
  if (fault.contains("reset_at")) parsed.resetAt = fault["reset_at"].get<std::uint64_t>();
  parsed.resetRandom = fault.value("reset_random", 0.0);
  if (fault.contains("accept_ranges")) parsed.acceptRanges = fault["accept_ranges"].get<bool>();
  if (fault.contains("stall_at")) parsed.stallAt = fault["stall_at"].get<std::uint64_t>();
  parsed.stallSeconds = fault.value("stall_seconds", 0.0);
  parsed.throttle = fault.value("throttle", std::uint64_t{0});
  parsed.version = fault.value("version", std::uint64_t{0});
  if (fault.contains("size")) parsed.size = fault["size"].get<std::uint64_t>();
  parsed.validator = fault.value("validator", std::string("etag"));
  parsed.rangeReply = fault.value("range_reply", std::string());
  parsed.corrupt = fault.value("corrupt", false);
  if (fault.contains("redirect") && fault["redirect"].is_string()) {
    parsed.redirect = fault["redirect"].get<std::string>();
  }
  return parsed;
}

void Controls::Record(const httplib::Request& request) {
  nlohmann::json headers = nlohmann::json::array();
  // Each header becomes a [name, value] pair in an array, which keeps repeated names that an
  // object would merge.
  for (const auto& [name, value] : request.headers) headers.push_back({name, value});
  const auto question = request.target.find('?');
  std::lock_guard lock(mutex_);
  requests_.push_back(
      {{"method", request.method},
       {"path", request.path},
       {"target", request.target},
       {"query", question == std::string::npos ? "" : request.target.substr(question + 1)},
       {"headers", std::move(headers)},
       {"body", request.body},
       // The client's port names its connection: requests of one connection share it.
       {"remote_port", request.remote_port}});
}

nlohmann::json Controls::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void Controls::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_ = nlohmann::json::array();
}

// Replaces the whole entry, so counts left over from an earlier fault are gone.
void Controls::SetFault(const std::string& file, const nlohmann::json& fault) {
  std::lock_guard lock(mutex_);
  if (fault.is_null() || (fault.is_object() && fault.empty())) {
    faults_[file] = nlohmann::json::object();  // explicit "no fault", also over the scenario's
  } else {
    faults_[file] = fault;
  }
}

// The first request copies the scenario's fault into faults_, and the counting happens on that
// copy. With {"status": 503, "skip": 1, "times": 2} request 1 is served normally, requests 2 and 3
// get the 503, and request 4 is normal again.
FileFault Controls::TakeFault(const std::string& file, const nlohmann::json& scenarioFault) {
  std::lock_guard lock(mutex_);
  auto found = faults_.find(file);
  nlohmann::json& fault = found != faults_.end() ? found->second : faults_[file] = scenarioFault;
  if (fault.is_object() && fault.value("skip", 0) > 0) {
    // Lets a test aim the switches past the requests that come first (a client's size probe).
    fault["skip"] = fault["skip"].get<int>() - 1;
    return FileFault{};
  }
  FileFault parsed = ParseFileFault(fault);
  if (fault.is_object() && fault.contains("times")) {
    const int times = fault["times"].get<int>();
    if (times <= 1) {
      // "then": the switches that follow once these are used up (none by default).
      nlohmann::json then = fault.value("then", nlohmann::json::object());
      fault = then.is_object() ? std::move(then) : nlohmann::json::object();
    } else {
      fault["times"] = times - 1;
    }
  }
  return parsed;
}

void Controls::SetReply(const std::string& endpoint, std::optional<EndpointReply> reply) {
  std::lock_guard lock(mutex_);
  if (reply) {
    replies_[endpoint] = std::move(*reply);
  } else {
    replies_.erase(endpoint);
  }
}

std::optional<EndpointReply> Controls::TakeReply(const std::string& endpoint) {
  std::lock_guard lock(mutex_);
  auto found = replies_.find(endpoint);
  if (found == replies_.end()) return std::nullopt;
  // Copied before counting, because the last use erases the entry. Only a positive count goes
  // down: 2 serves two replies.
  EndpointReply reply = found->second;
  if (found->second.remaining > 0 && --found->second.remaining == 0) replies_.erase(found);
  return reply;
}

void Controls::SetStall(const std::string& endpoint, bool on) {
  {
    // Released before the notify, so a woken request can take the mutex at once.
    std::lock_guard lock(mutex_);
    stalls_[endpoint] = on;
  }
  stallLifted_.notify_all();
}

bool Controls::WaitWhileStalled(const std::string& endpoint) {
  std::unique_lock lock(mutex_);
  // The stop comes from a signal thread that does not notify: look at it a few times a second.
  while (stalls_[endpoint] && !stopping) {
    // Gives up the mutex while waiting; otherwise SetStall could never lift the stall.
    stallLifted_.wait_for(lock, std::chrono::milliseconds(50));
  }
  return !stopping;
}

}  // namespace demostore
