// Tries again after transient failures. Runs on the transfer's thread, between the failed
// curl_easy_perform and the final report; pause, continue and stop reach the wait through
// WakeRetryWait from other threads.
#include <cstdio>

#include "download/downloader.h"
#include "download/failure_kind.h"
#include "download/local_files.h"

void CDownloader::SetRetryDelays(std::vector<std::chrono::milliseconds> delays) {
  retryDelays_ = std::move(delays);
}

CURLcode CDownloader::RetryTransientFailures(CURLcode result) {
  const int attempts = static_cast<int>(retryDelays_.size());
  for (int attempt = 1; result != CURLE_OK && attempt <= attempts; ++attempt) {
    if (!running_ || stopped_) {
      break;  // the teardown aborted the transfer; that is no failure to try again
    }
    long status = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    if (download::ClassifyTransferFailure(result, status) != download::FailureKind::Transient) {
      break;
    }
    if (!WaitBeforeRetry(attempt) || !RearmFromTemporaryFile()) {
      break;
    }
    if (resumeOffset_ == remoteSize_) {
      // Every byte had arrived before the connection broke: nothing is left to ask for.
      received_ = remoteSize_.load();
      total_ = remoteSize_.load();
      return CURLE_OK;
    }
    received_ = 0.0;
    total_ = 0.0;
    handlePaused_ = false;
    result = curl_easy_perform(handle_.get());
  }
  return result;
}

bool CDownloader::WaitBeforeRetry(int attempt) {
  const std::chrono::milliseconds delay = retryDelays_[static_cast<std::size_t>(attempt - 1)];
  const int attempts = static_cast<int>(retryDelays_.size());
  for (;;) {
    if (callback_ != nullptr && BeginReport()) {
      callback_->OnRetryWaiting(index_, attempt, attempts);
      EndReport();
    }
    std::unique_lock lock(retryMutex_);
    const bool interrupted =
        retryWake_.wait_for(lock, delay, [this] { return stopped_.load() || paused_.load(); });
    if (stopped_) {
      return false;
    }
    if (!interrupted) {
      return true;
    }
    // Paused: nothing is tried while the user holds the list; continuing starts the wait anew.
    retryWake_.wait(lock, [this] { return stopped_.load() || !paused_.load(); });
    if (stopped_) {
      return false;
    }
  }
}

bool CDownloader::RearmFromTemporaryFile() {
  if (!file_ || std::fflush(file_.get()) != 0) {
    return false;  // a write error: another try would lose the same bytes again
  }
  const auto onDisk = download::RegularFileSize(TemporaryPath());
  if (!onDisk || static_cast<double>(*onDisk) > remoteSize_) {
    return false;
  }
  resumeOffset_ = static_cast<double>(*onDisk);
  curl_easy_setopt(handle_.get(), CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(*onDisk));
  return true;
}

void CDownloader::WakeRetryWait() {
  // Taking the mutex orders the flag change before the waiter's next look at it.
  { std::lock_guard lock(retryMutex_); }
  retryWake_.notify_all();
}
