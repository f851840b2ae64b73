#include "download/transfer_set.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "download/local_files.h"

namespace download {

std::vector<std::chrono::milliseconds> TransferSet::DefaultRetryDelays() {
  using std::chrono::seconds;
  return {seconds(1), seconds(2), seconds(4), seconds(8), seconds(16)};
}

TransferSet::TransferSet(Options options) : options_(std::move(options)) {}

TransferSet::~TransferSet() { StopAll(); }

TransferSet::PreparedList TransferSet::Prepare(std::vector<TransferFile> files) {
  PreparedList list;
  // Two entries naming one file would write into one file: only the first one downloads.
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const TransferFile& file : files) names.push_back(file.fileName);
  const std::vector<bool> repeated = RepeatedNames(names);
  std::size_t position = 0;
  for (TransferFile& file : files) {
    auto entry = std::make_unique<Entry>();
    const std::int32_t index = file.index;
    entry->file = std::move(file);
    entry->repeatedName = repeated[position++];
    list.entries_.emplace(index, std::move(entry));
  }
  return list;
}

bool TransferSet::Replace(const std::vector<TransferFile>& files) {
  return Replace(Prepare(files));
}

bool TransferSet::Replace(PreparedList list) {
  owner_.Check("TransferSet::Replace");
  if (started_.load()) {
    return false;
  }
  entries_.swap(list.entries_);
  finished_.Reset();
  finished_.AddFiles(static_cast<std::int32_t>(entries_.size()));
  anyFailed_ = false;
  allFinished_ = false;
  allFinishedReported_ = false;
  relay_.Drain();  // reports of the old list (a size-failure box at most) no longer apply
  size_ = entries_.size();
  return true;
}

std::shared_ptr<CDownloader> TransferSet::MakeDownloader(const Entry& entry) {
  const TransferFile& file = entry.file;
  auto downloader = std::make_shared<CDownloader>(file.url, file.fileName, file.index, this);
  ++liveDownloaders_;
  downloader->SetCaFile(options_.caFile);
  downloader->SetRetryDelays(options_.retryDelays);
  downloader->SetExpectedSha256(file.sha256);
  downloader->SetRateLimit(&rateLimit_);
  if (entry.repeatedName) downloader->RefuseRepeatedName();
  const std::int32_t index = file.index;
  // The engine's message box becomes a report: the UI thread shows it when it drains, and the
  // transfer never waits for it.
  downloader->SetReportBox([this, index](EngineBox box) {
    if (relay_.PushBox(index, box)) RequestDrain();
  });
  return downloader;
}

void TransferSet::StartAll() {
  owner_.Check("TransferSet::StartAll");
  // The lock only marks what to do: continuing a transfer and handing a task to the pool happen
  // after it is released, so the UI thread never holds a lock a worker needs while it waits on
  // the pool, and never waits long for a worker that holds it.
  std::vector<std::shared_ptr<CDownloader>> toContinue;
  int toHandOut = 0;
  {
    std::lock_guard lock(mutex_);
    // An empty list has nothing to start: marking it started would keep the list that arrives
    // later from being shown.
    if (stopping_ || entries_.empty()) {
      return;
    }
    started_ = true;
    paused_ = false;
    // A paused transfer is always inside a task, so the files in tasks are all there is to
    // continue; one paused while its first request was on its way is not running yet.
    for (Entry* entry : inTasks_) {
      if (entry->downloader && entry->downloader->IsPaused()) {
        toContinue.push_back(entry->downloader);
      }
    }
    // A file whose task ended before it finished (a pause before its transfer began) was given
    // back and starts anew; the others are where the walk through the list stands.
    if (options_.runTask) {
      const auto waiting = static_cast<int>(std::min<std::size_t>(
          entries_.size(), static_cast<std::size_t>(std::max(options_.tasks, 1))));
      toHandOut = std::max(waiting - tasksAlive_, 0);
      tasksAlive_ += toHandOut;
    }
  }
  for (const auto& downloader : toContinue) {
    downloader->ContinueTransfer();  // a flag: the transfer's thread picks it up
  }
  for (int i = 0; i < toHandOut; ++i) {
    if (options_.runTask([this] { RunTask(); })) {
      continue;
    }
    // The pool is going away (the program is closing): the tasks not handed over never run.
    std::lock_guard lock(mutex_);
    tasksAlive_ -= toHandOut - i;
    if (tasksAlive_ == 0) {
      tasksDone_.notify_all();
    }
    return;
  }
}

void TransferSet::PauseAll() {
  owner_.Check("TransferSet::PauseAll");
  std::vector<std::shared_ptr<CDownloader>> inTransfer;
  {
    std::lock_guard lock(mutex_);
    paused_ = true;
    // Every file a task has taken, running or not yet: one whose first request is still on its
    // way holds when its answer comes instead of running on under a paused list.
    for (Entry* entry : inTasks_) {
      if (entry->downloader && !entry->downloader->IsFinished()) {
        inTransfer.push_back(entry->downloader);
      }
    }
  }
  for (const auto& downloader : inTransfer) {
    downloader->Pause();  // a flag: the transfer's thread picks it up
  }
}

bool TransferSet::Startable(const Entry& entry) {
  if (entry.active || entry.finished) return false;
  const CDownloader* downloader = entry.downloader.get();
  return downloader == nullptr || (!downloader->IsFinished() && !downloader->IsRunning());
}

TransferSet::Entry* TransferSet::Take(Entry& entry) {
  entry.active = true;
  // Made when its file first starts, under the lock the UI thread reads it under: a list of
  // many thousand files keeps only the files' names and addresses until then.
  if (!entry.downloader) entry.downloader = MakeDownloader(entry);
  inTasks_.push_back(&entry);
  return &entry;
}

TransferSet::Entry* TransferSet::TakeNextFile() {
  if (paused_ || stopping_) {
    return nullptr;
  }
  while (!givenBack_.empty()) {
    const std::int32_t index = *givenBack_.begin();
    givenBack_.erase(givenBack_.begin());
    if (Entry& entry = *entries_.at(index); Startable(entry)) return Take(entry);
  }
  if (nextIndex_ > std::numeric_limits<std::int32_t>::max()) {
    return nullptr;
  }
  for (auto it = entries_.lower_bound(static_cast<std::int32_t>(nextIndex_)); it != entries_.end();
       ++it) {
    Entry& entry = *it->second;
    if (!Startable(entry)) {
      continue;
    }
    nextIndex_ = std::int64_t{it->first} + 1;  // the next task looks on from the file after it
    return Take(entry);
  }
  nextIndex_ = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  return nullptr;
}

void TransferSet::RunTask() {
  std::unique_lock lock(mutex_);
  while (Entry* entry = TakeNextFile()) {
    lock.unlock();
    entry->downloader->StartOrResume();
    lock.lock();
    entry->active = false;
    std::erase(inTasks_, entry);
    if (entry->downloader->IsFinished()) {
      // Its report is made and nothing reads it again: a finished file keeps no downloader
      // (after the stop began, StopAll holds the ones it stops).
      entry->finished = true;
      if (!stopping_) {
        entry->downloader.reset();
        --liveDownloaders_;
      }
    } else if (!entry->downloader->IsRunning()) {
      givenBack_.insert(entry->file.index);  // held before its start: taken again on continue
    }
  }
  if (--tasksAlive_ == 0) {
    tasksDone_.notify_all();
  }
}

void TransferSet::StopAll() {
  owner_.Check("TransferSet::StopAll");
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    stopping_ = true;
  }
  // Outside the lock: Stop waits for reports under way, and a report may come from a task that
  // is about to take the lock to end. No downloader is made or released once stopping is set,
  // so those made before it are all here and stay alive.
  for (auto& [index, entry] : entries_) {
    if (entry->downloader) entry->downloader->Stop();
  }
  std::unique_lock lock(mutex_);
  tasksDone_.wait(lock, [this] { return tasksAlive_ == 0; });
}

TransferSet::Drained TransferSet::Drain(ProgressRelay::Clock::time_point now) {
  owner_.Check("TransferSet::Drain");
  Drained drained;
  // Read before the relay: every report made before the last file finished is then in it.
  const bool allFinished = allFinished_.load();
  drained.events = relay_.Drain(now);
  {
    std::lock_guard lock(diskMutex_);
    drained.diskProblem = std::exchange(pendingDiskProblem_, std::nullopt);
  }
  if (allFinished && !allFinishedReported_) {
    allFinishedReported_ = true;
    drained.allFinished = true;
    drained.anyFailed = anyFailed_.load();
    drained.allFailed = failedCount_.load() >= finished_.Files();
    drained.newRunMayHelp = newRunMayHelp_.load();
  }
  return drained;
}

void TransferSet::OnHeaderLine(int, std::string) {}

void TransferSet::OnStateChanged(int index, int code) {
  bool finishedLast = false;
  TransferFailure failure = TransferFailure::None;
  net::NetworkCause cause = net::NetworkCause::None;
  // A downloader reports done or failed once; the counter counts those reports.
  if (IsFinishingState(code)) {
    auto found = entries_.find(index);
    if (found != entries_.end()) {
      if (code == CDownloader::StateFailed) {
        anyFailed_ = true;
        ++failedCount_;
        // The report comes from the file's downloader, on the thread that made it.
        if (const CDownloader* downloader = found->second->downloader.get()) {
          failure = downloader->Failure();  // set before the report
          cause = downloader->NetworkCause();
          if (NewRunMayHelp(failure)) newRunMayHelp_ = true;
          NoteDiskProblem(*downloader);
        }
      }
      finishedLast = finished_.FinishOne();
    }
  }
  bool drainNow = relay_.PushState(index, code, failure, cause);
  if (finishedLast) {
    allFinished_ = true;  // after the state went into the relay, so the same drain carries both
    drainNow = true;
  }
  if (drainNow) RequestDrain();
}

void TransferSet::OnProgress(int index, double announced, double received,
                             std::u16string remainingText, double speed) {
  TransferEvent event;
  event.index = index;
  event.announced = announced;
  event.received = received;
  event.speed = speed;
  event.remaining = std::move(remainingText);
  relay_.PushProgress(std::move(event));  // drained by the periodic timer
}

void TransferSet::OnRetryWaiting(int index, int attempt, int attempts) {
  if (relay_.PushRetry(index, attempt, attempts)) RequestDrain();
}

void TransferSet::NoteDiskProblem(const CDownloader& downloader) {
  const TransferFailure failure = downloader.Failure();
  if (!NeedsTheUser(failure)) {
    return;
  }
  std::lock_guard lock(diskMutex_);
  if (diskProblemNoted_) return;
  diskProblemNoted_ = true;
  pendingDiskProblem_ = DiskProblem{failure, downloader.Folder()};
}

void TransferSet::RequestDrain() {
  if (options_.requestDrain) options_.requestDrain();
}

}  // namespace download
