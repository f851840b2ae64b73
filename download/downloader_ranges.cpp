// Large files over several connections at once: the transfer's side of download/range_fetch.h.
// Runs on the transfer's thread, between the start report and the final one.
#include <cerrno>
#include <cstdio>

#include "download/curl_resources.h"
#include "download/downloader.h"
#include "download/progress_text.h"
#include "download/range_fetch.h"
#include "download/range_record.h"
#include "platform/files.h"
#include "platform/positional_file.h"

namespace {

// A server that changes the file again and again while it is fetched ends it after this many
// fresh starts, rather than fetching for ever.
constexpr int kVersionRestarts = 3;

}  // namespace

bool CDownloader::FetchesInRanges() const {
#ifdef _WIN32
  // Not on Windows yet: under Wine a file fetched in ranges across a new version ended with bytes
  // that were not the new version's. Until the Windows path is understood and tested, its files
  // keep the one connection that is known to deliver them whole.
  return false;
#else
  return download::FetchInRanges(remoteSize_.load(), remoteTakesRanges_, remoteValidator_);
#endif
}

std::optional<std::vector<download::ByteSpan>> CDownloader::RangedSpansToResume(
    std::int64_t temporarySize) const {
  const auto record = download::ReadRangeRecord(TemporaryPath());
  // The record says which version and length its spans belong to; the server has served ranges
  // of that version before, so its answer need not say so again.
  if (!record || record->validator != remoteValidator_ || record->size != remoteSize_.load() ||
      !download::FetchInRanges(record->size, true, record->validator)) {
    return std::nullopt;
  }
  if (!record->done.empty() && record->done.back().end > temporarySize) {
    return std::nullopt;  // the partial file was emptied after the record was written
  }
  return record->done;
}

bool CDownloader::PerformInRanges(std::vector<download::ByteSpan> done) {
  const std::string temporaryPath = TemporaryPath();
  for (int versions = 0;; ++versions) {
    if (!partialLock_.Held() && partialLock_.TryAcquire(temporaryPath, /*create=*/true) !=
                                    platform::FileLock::Outcome::Held) {
      FailOnFileError(errno);
      return false;
    }
    file_.reset();
    if (done.empty()) {
      // From byte 0: what an earlier version left goes before a record names any span of it.
      download::FileStream emptied(platform::OpenFile(temporaryPath, "wb"));
      if (!emptied || std::fclose(emptied.release()) != 0) {
        FailOnFileError(errno);
        return false;
      }
    }
    platform::PositionalFile file;
    if (!file.Open(temporaryPath)) {
      FailOnFileError(errno);
      return false;
    }
    // The parts arrive out of order: the final check reads the whole file instead.
    digest_.HashKeptPrefix(temporaryPath, 0);
    std::int64_t kept = 0;
    for (const download::ByteSpan& span : done) kept += span.end - span.begin;
    resumeOffset_ = kept;

    download::RangeFetchSetup setup;
    setup.url = url_;
    setup.caFile = caFile_;
    setup.validator = remoteValidator_;
    setup.size = remoteSize_;
    setup.done = std::move(done);
    setup.partialPath = temporaryPath;
    setup.retryDelays = retryDelays_;
    setup.rateLimit = rateLimit_;
    download::RangeFetchHooks hooks;
    hooks.keepGoing = [this] { return running_.load() && !Stopped(); };
    hooks.paused = [this] { return paused_.load(); };
    hooks.waitWhilePaused = [this] {
      waits_.Until([this] { return !paused_.load() || !running_.load() || Stopped(); });
    };
    hooks.progress = [this](std::int64_t written, double bytesPerSecond) {
      ReportRangedProgress(written, bytesPerSecond);
    };
    hooks.retryWaiting = [this](int attempt, int attempts) {
      if (callback_ != nullptr && reports_.Enter()) {
        callback_->OnRetryWaiting(index_, attempt, attempts);
        reports_.Leave();
      }
    };
    download::RangeFetch fetch(std::move(setup), file, std::move(hooks));
    const download::RangeOutcome outcome = fetch.Run();
    file.Close();

    switch (outcome) {
      case download::RangeOutcome::Complete:
        response_.received = remoteSize_.load();
        response_.total = remoteSize_.load();
        return MoveToFinalNameIfIntact();
      case download::RangeOutcome::Stopped:
        return false;
      case download::RangeOutcome::Failed:
        rangedBytesOnDisk_ = fetch.Written();
        networkCause_ = fetch.NetworkCause();
        if (fetch.WriteError() != 0) {
          FailOnFileError(fetch.WriteError());
        } else {
          Fail(fetch.Failure());
        }
        return false;
      case download::RangeOutcome::RangesIgnored:
        // One connection from byte 0, as for any server that does not serve ranges.
        remoteTakesRanges_ = false;
        if (!DiscardRangedPartialFile()) {
          return false;
        }
        return BeginFromPlan(download::StartPlan{});
      case download::RangeOutcome::VersionChanged:
        break;
    }
    // Another version on the server: nothing fetched so far belongs to it.
    if (!DiscardRangedPartialFile()) {
      return false;
    }
    if (versions + 1 >= kVersionRestarts || Stopped() || !running_) {
      Fail(download::TransferFailure::Network);
      return false;
    }
    if (fetch.NewSize() > 0 && !fetch.NewValidator().empty()) {
      // The answer that told of the new version named its length and validator: no probe needed.
      remoteSize_ = fetch.NewSize();
      remoteValidator_ = fetch.NewValidator();
    } else {
      if (!ProbeSize()) {
        Fail(failure_.load());
        return false;
      }
      ConfigureTransfer();  // the probe left its own options on the handle
    }
    if (!FetchesInRanges()) {
      return BeginFromPlan(download::StartPlan{});
    }
    done.clear();
  }
}

bool CDownloader::DiscardRangedPartialFile() {
  const std::string temporaryPath = TemporaryPath();
  download::FileStream emptied(platform::OpenFile(temporaryPath, "wb"));
  if (!emptied || std::fclose(emptied.release()) != 0) {
    FailOnFileError(errno);
    return false;
  }
  download::ForgetValidator(temporaryPath);
  rangedBytesOnDisk_.reset();
  return true;
}

void CDownloader::ReportRangedProgress(std::int64_t written, double bytesPerSecond) {
  const std::int64_t total = remoteSize_;
  response_.received = written;
  response_.total = total;
  response_.lastReport = download::RecentSpeed::Clock::now();
  rangedBytesOnDisk_ = written;
  if (callback_ != nullptr && reports_.Enter()) {
    const auto totalBytes = static_cast<double>(total);
    const auto writtenBytes = static_cast<double>(written);
    callback_->OnProgress(index_, totalBytes, writtenBytes,
                          download::RemainingTimeText(totalBytes, writtenBytes, bytesPerSecond),
                          bytesPerSecond);
    reports_.Leave();
  }
}
