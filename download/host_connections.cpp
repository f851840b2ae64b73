/*
 * Counts the connections per host under one mutex; a host missing from the map stands at 0, and
 * each successful take is paid back with one Give.
 */
#include "download/host_connections.h"

#include "download/range_plan.h"

namespace download {

HostConnections& HostConnections::Shared() {
  // Lives as long as the process: pool threads may still give connections back while it ends.
  static auto& shared = *new HostConnections(kConnectionsPerHost);
  return shared;
}

bool HostConnections::TryTake(const std::string& host) {
  std::lock_guard lock(mutex_);
  int& count = inUse_[host];
  if (count >= perHost_) {
    return false;
  }
  ++count;
  return true;
}

void HostConnections::Take(const std::string& host) {
  std::lock_guard lock(mutex_);
  // May pass perHost_; TryTake then refuses until enough Gives bring the count below it.
  ++inUse_[host];
}

void HostConnections::Give(const std::string& host) {
  std::lock_guard lock(mutex_);
  const auto found = inUse_.find(host);
  // Erasing at zero keeps idle hosts from piling up; a Give for an unknown host changes nothing.
  if (found != inUse_.end() && --found->second <= 0) {
    inUse_.erase(found);
  }
}

int HostConnections::InUse(const std::string& host) const {
  std::lock_guard lock(mutex_);
  const auto found = inUse_.find(host);
  return found == inUse_.end() ? 0 : found->second;
}

}  // namespace download
