// Tries again after transient failures. Runs on the transfer's thread, between the failed
// curl_easy_perform and the final report; pause, continue and stop reach the wait through
// WakeWaits from other threads.
#include <cstdio>
#include <utility>

#include "download/downloader.h"
#include "download/local_files.h"
#include "download/resume_plan.h"
#include "download/transfer_failure.h"

void CDownloader::SetRetryDelays(std::vector<std::chrono::milliseconds> delays) {
  retryDelays_ = std::move(delays);
}

std::optional<CURLcode> CDownloader::RetryTransientFailures(CURLcode result) {
  const int attempts = static_cast<int>(retryDelays_.size());
  // The try being waited for, counted over the tries in a row that brought nothing new: a
  // connection that breaks again and again while the file grows keeps being resumed, a server
  // that only fails runs out of tries.
  int attempt = 0;
  std::int64_t longestPartial = 0;
  while (result != CURLE_OK) {
    if (!running_ || Stopped()) {
      break;  // the teardown aborted the transfer; that is no failure to try again
    }
    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    // A full disk or an unwritable folder stays so until the user acts; so does a refusal.
    if (!download::ClassifyFailure(result, status, response_.writeError).transient) {
      break;
    }
    const std::optional<std::int64_t> length = FlushedLength();
    if (!length) {
      break;
    }
    // Progress is a partial file longer than it ever was in this transfer: bytes that a restart
    // from byte 0 fetches once more are no progress, so a server that cuts every answer short
    // and ignores ranges still runs out of tries.
    if (*length > longestPartial) {
      longestPartial = *length;
      attempt = 0;
    }
    // A connection the user held paused may have been dropped by the server meanwhile: that is
    // the pause's doing, not a failure, so the rest is asked for at once and no try is counted.
    const bool afterPause = std::exchange(pausedDuringTry_, false);
    if (!afterPause && ++attempt > attempts) {
      break;
    }
    const std::int64_t remote = remoteSize_;
    if (remote >= 0 && *length == remote) {
      // Every byte had arrived before the connection broke: nothing is left to ask for.
      response_.received = remote;
      response_.total = remote;
      return CURLE_OK;
    }
    if (!afterPause && !WaitBeforeRetry(attempt)) {
      break;
    }
    // The next try asks for the rest only while the server still has the version the partial
    // bytes came from; anything else restarts the file from byte 0, as at the start.
    file_.reset();
    const std::string validator =
        download::ReadStoredValidator(TemporaryPath()).value_or(remoteValidator_);
    if (!PrepareRequest(*length, *length > 0 ? validator : std::string())) {
      return std::nullopt;
    }
    const std::optional<CURLcode> next = PerformChecked();
    if (!next) {
      return std::nullopt;
    }
    result = *next;
  }
  return result;
}

bool CDownloader::WaitBeforeRetry(int attempt) {
  const std::chrono::milliseconds delay = retryDelays_[static_cast<std::size_t>(attempt - 1)];
  const int attempts = static_cast<int>(retryDelays_.size());
  for (;;) {
    if (callback_ != nullptr && reports_.Enter()) {
      callback_->OnRetryWaiting(index_, attempt, attempts);
      reports_.Leave();
    }
    const bool interrupted = waits_.For(delay, [this] { return Stopped() || paused_.load(); });
    if (Stopped()) {
      return false;
    }
    if (!interrupted) {
      return true;
    }
    // Paused: nothing is tried while the user holds the list; continuing starts the wait anew.
    waits_.Until([this] { return Stopped() || !paused_.load(); });
    if (Stopped()) {
      return false;
    }
  }
}

std::optional<std::int64_t> CDownloader::FlushedLength() {
  if (!file_ || std::fflush(file_.get()) != 0) {
    return std::nullopt;  // a write error: another try would lose the same bytes again
  }
  const auto onDisk = download::RegularFileSize(TemporaryPath());
  const std::int64_t remote = remoteSize_;
  if (!onDisk || (remote >= 0 && *onDisk > remote)) {
    return std::nullopt;
  }
  return *onDisk;
}

void CDownloader::WakeWaits() {
  waits_.Wake();
  if (rateLimit_ != nullptr) {
    rateLimit_->Wake();  // a write waiting for the cap looks at the flags again
  }
}
