#pragma once
// CDownloader fetches one file of a paid order into the save folder. It learns the file's size
// and version from the answer to its first request (a separate size probe only where that
// request cannot decide as the probe would), keeps the partial data in "<name>.tmp" (with the
// version's validator beside it), resumes on a later run only while the server still serves
// that version, and replaces the final file in one rename once exactly the announced size has
// arrived (or, for a file without an announced length, once the server ends the body cleanly).
// Reports go to a CDownloaderCallback. One object per row of the download list; its pool task
// runs StartOrResume.
//
// Threads: StartOrResume, Start, Perform and the libcurl callbacks run on the pool worker of the
// transfer; Pause and Stop on the UI thread; the accessors on any thread.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download/curl_resources.h"
#include "download/digest_check.h"
#include "download/downloader_callback.h"
#include "download/probe_free_start.h"
#include "download/range_plan.h"
#include "download/rate_limit.h"
#include "download/report_gate.h"
#include "download/response_record.h"
#include "download/resume_plan.h"
#include "download/transfer_failure.h"
#include "download/transfer_state.h"
#include "download/transfer_waits.h"
#include "net/network_cause.h"
#include "platform/file_lock.h"

class CDownloader {
 public:
  // The state codes as the callback reports them.
  static constexpr int StateDone = download::StateCode(download::TransferState::Done);
  static constexpr int StateStarted = download::StateCode(download::TransferState::Started);
  static constexpr int StatePaused = download::StateCode(download::TransferState::Paused);
  static constexpr int StateResumed = download::StateCode(download::TransferState::Resumed);
  static constexpr int StateStopped = download::StateCode(download::TransferState::Stopped);
  static constexpr int StateFailed = download::StateCode(download::TransferState::Failed);

  // Asks for a message box with an OK button. The engine has no windows or texts of its own: the
  // download page words the box and shows it.
  using ReportBox = std::function<void(download::EngineBox box)>;

  // url is UTF-8; fileName is a plain name in the locale's code set; callback is not owned and
  // may be null.
  CDownloader(std::string url, std::string fileName, std::int32_t index,
              CDownloaderCallback* callback);
  ~CDownloader();
  CDownloader(const CDownloader&) = delete;
  CDownloader& operator=(const CDownloader&) = delete;

  // Set before the first StartOrResume. The CA bundle that signs https download servers (empty:
  // the system's trust store); verification of peer and host name always stays on.
  void SetCaFile(std::string caFile);
  void SetReportBox(ReportBox reportBox);
  // The list found this entry's file name earlier in the list: the entry ends failed as soon as
  // it is started and touches nothing. Set before the first StartOrResume.
  void RefuseRepeatedName();
  // Set before the first StartOrResume. The pauses before the tries that follow a transient
  // failure: entry n before the n-th try in a row that follows tries which brought nothing new (a
  // try that lengthened the partial file starts the count anew); the program uses 1, 2, 4, 8 and
  // 16 s, tests shorter ones. None (the default): every failure reports 600 at once.
  void SetRetryDelays(std::vector<std::chrono::milliseconds> delays);
  // Set before the first StartOrResume. The SHA-256 the store names for the file, as 64
  // lowercase hex digits (empty: none, and the bytes are taken as they come). With one, the file
  // takes its final name only when its bytes match; otherwise it is fetched once more from byte
  // 0, and a second mismatch fails it (DigestMismatch) without leaving the bytes behind.
  void SetExpectedSha256(std::string sha256);
  // Set before the first StartOrResume. The cap this transfer shares with the others of its list
  // (not owned; it outlives the object); null: none. The transfer's thread waits in it after each
  // write while the list is ahead of the cap, and stops waiting at once on pause and stop.
  void SetRateLimit(download::RateLimit* rateLimit);

  // The pool task: probes and starts the transfer, or, once the transfer has been started,
  // continues it after a pause. A task that finds another one probing this file ends at once.
  void StartOrResume();
  // Runs the transfer after a successful probe; true when the file ended complete.
  bool Start();
  // Runs the configured transfer into the open temporary file; true when the file received its
  // final name.
  bool Perform();
  // Asks the running transfer to stop receiving (UI thread). A file above 99 % is not paused. A
  // transfer waiting to try again stops waiting until it is continued.
  void Pause();
  // Lets a paused transfer receive again (any thread, never blocks on the transfer): only a flag
  // that the transfer's own thread applies, so continuing needs no pool worker.
  void ContinueTransfer();
  // The list's teardown: a started transfer is told to abort and reports 500, after which this
  // object reports nothing more; a task not yet started does nothing. Waits for a report that
  // is being delivered on another thread, so it must not be called from inside a report.
  void Stop();

  // Creates every missing directory along the path; errors are ignored.
  static void CreateDirectories(const std::string& path);

  std::int32_t Index() const { return index_; }
  download::TransferState State() const { return state_.load(); }
  bool IsRunning() const { return running_.load(); }
  // Held by the user's pause, whether or not its transfer has begun.
  bool IsPaused() const { return paused_.load(); }
  // The file is done or failed: the only record of it. Set before that state is reported, which
  // happens once per object.
  bool IsFinished() const { return finished_.load(); }
  // Byte counts: the size the probe found (-1 before one, or when the server announces none),
  // the partial file's length when the running transfer began, and the resume offset plus what
  // the running transfer announced and received.
  std::int64_t RemoteSize() const { return remoteSize_.load(); }
  std::int64_t ResumeOffset() const { return resumeOffset_.load(); }
  std::int64_t Received() const { return response_.received.load(); }
  std::int64_t Total() const { return response_.total.load(); }
  // Why the file last failed (None while it has not): whether trying again may help, or what
  // the user has to fix. Set before the report of 600.
  download::TransferFailure Failure() const { return failure_.load(); }
  // For a file that failed on the network: why no answer came (name, proxy, certificate,
  // time-out), in the words the store's boxes use too. Set before the report of 600.
  net::NetworkCause NetworkCause() const { return networkCause_.load(); }
  // The save folder this file is written to, as the transfer uses it; read it after a report of
  // the transfer's thread (it is set before the first one).
  const std::string& Folder() const { return folder_; }

 private:
  // The task, in the order it runs (transfer's thread). A file whose final name is free starts
  // with one request that is also its size probe; any other file is probed first and started by
  // the plan (download/resume_plan.h) of what is on disk and what the probe found.

  // A file without a final file on disk (downloader_first_answer.cpp): one request that is probe
  // and transfer in one. It asks for the rest of the partial file (the whole file when there is
  // none); its answer, read as a probe's, either continues as the transfer the plan asks for (the
  // rest, or the whole file) or starts the file the way a probe's answer would. An answer that is
  // not the file ends it the way a failed probe does (box and 600, nothing on disk touched).
  bool StartWithoutProbe();
  // The first body bytes (or the clean end) of that request: takes the size and validator from
  // the answer and, when the answer continues, reports the start and opens the partial file;
  // false when the answer is not taken as the transfer or the file cannot be opened.
  bool AcceptFirstAnswer();
  bool ProbeSize();
  // The probe, then the start it leads to; a failed probe shows its box and fails the file.
  bool StartAfterProbe();
  // The probe path after a successful probe; fromZero: the partial file is not looked at.
  bool StartTransfer(bool fromZero);
  // The start window: waits while the user holds the list paused; false once the teardown ended it.
  bool WaitWhilePaused();
  bool BeginFromPlan(const download::StartPlan& plan);
  void ConfigureTransfer();
  bool PrepareRequest(std::int64_t offset, const std::string& ifRange);
  bool OpenTemporaryFile(const char* mode);
  // One request and, when its answer does not continue the partial file, one restart from byte
  // 0; nullopt when the file could not be reopened (that failure is reported).
  std::optional<CURLcode> PerformChecked();
  bool NeedsRestart(CURLcode result) const;
  // The first body bytes of a request: whether the answer continues the partial file.
  bool AcceptResponse();
  // After the first try: the retries, then the checks on the file and its final name.
  bool Complete(CURLcode firstResult);
  bool FinishTransfer(CURLcode result, bool fileClosed);
  // The complete partial file takes its final name if its bytes match the store's digest.
  bool MoveToFinalNameIfIntact();
  // Deletes the partial file and fetches the file once more from byte 0; after a second
  // mismatch the file fails.
  bool FetchAgainAfterDigestMismatch();
  bool MoveToFinalName();

  // Transient failures (downloader_retry.cpp): waits and resumes from the partial file until a
  // try succeeds, the tries that bring nothing run out, or a permanent failure or the teardown
  // ends it; returns the last try's result, or nullopt when the file could not be reopened (that
  // failure is reported).
  std::optional<CURLcode> RetryTransientFailures(CURLcode result);
  // Waits before try attempt; false when the teardown ended the wait.
  bool WaitBeforeRetry(int attempt);
  // Flushes what arrived; the length of the partial file the next try resumes from, or nullopt
  // when the bytes cannot be trusted to be on disk.
  std::optional<std::int64_t> FlushedLength();
  // Wakes the waits of the transfer's thread (the start window, a retry, the speed cap) after a
  // change of the paused or running flag.
  void WakeWaits();

  // Large files in ranges (downloader_ranges.cpp): several connections at once into the partial
  // file, for servers and links that cap each connection (download/range_fetch.h).
  // Whether the file the server has now is fetched so.
  bool FetchesInRanges() const;
  // The spans a ranged partial file of an earlier run keeps (its record's text), when they still
  // belong to the server's file and the partial file (temporarySize long) reaches them; nullopt
  // when it starts anew.
  std::optional<std::vector<download::ByteSpan>> RangedSpansToResume(
      std::int64_t temporarySize) const;
  // Fetches what `done` does not cover, then checks the whole file and gives it its name; a
  // server that ignores ranges falls back to one connection from byte 0, a new version on the
  // server restarts the file.
  bool PerformInRanges(std::vector<download::ByteSpan> done);
  // Empties the partial file and then drops its record (a crash between the two leaves a record
  // whose spans the empty file does not reach, which no run resumes).
  bool DiscardRangedPartialFile();
  void ReportRangedProgress(std::int64_t written, double bytesPerSecond);

  // libcurl's callbacks and the reports (downloader_reports.cpp).
  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* object);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* object);
  static int OnProgressTick(void* object, curl_off_t announced, curl_off_t receivedNow,
                            curl_off_t uploadTotal, curl_off_t uploadNow);
  void ApplyPauseRequest();
  void ReportProgress(std::int64_t announced, std::int64_t receivedNow);
  // A write that waited for the speed cap reports progress itself when none came for a while.
  void ReportWhileCapped();
  // Hands the body bytes written since the last time to the disk once they make a chunk.
  void StartWriteBackWhenDue();
  // The bytes a failed file leaves in its partial file, as its last progress report.
  void ReportBytesOnDisk();
  // Notes why a request that ended with result reached no answer.
  void NoteNetworkCause(CURLcode result);
  // Reports the state; a second final state of the object is never reported.
  void SetState(download::TransferState state);
  void Fail(download::TransferFailure why);
  void FailOnFileError(int error);
  void ShowSizeFailure();

  std::string FinalPath() const;
  std::string TemporaryPath() const;
  bool Stopped() const { return reports_.IsClosed(); }

  // What the file is: set at construction, the folder by the task before its first report.
  std::string url_;
  std::string fileName_;
  std::string folder_;
  std::int32_t index_;
  CDownloaderCallback* callback_;

  // Settings, made before the first task.
  std::string caFile_;
  ReportBox reportBox_;
  std::vector<std::chrono::milliseconds> retryDelays_;
  download::RateLimit* rateLimit_ = nullptr;
  bool repeatedName_ = false;

  // The lifecycle, shared between the transfer's thread and the list's (any thread): the last
  // state reported; the user's pause; running, set once by the task that drives the transfer and
  // cleared by the teardown; busy while one task is inside the probe and start steps (a second
  // one then stays out); finished, set by the report of done or failed (the one place that knows
  // the file ended: pause and continue no longer apply, and no second such report follows); why
  // the file failed.
  std::atomic<download::TransferState> state_{download::TransferState::Stopped};
  std::atomic<bool> paused_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> busy_{false};
  std::atomic<bool> finished_{false};
  std::atomic<download::TransferFailure> failure_{download::TransferFailure::None};
  std::atomic<net::NetworkCause> networkCause_{net::NetworkCause::None};
  // Held across each state report (SetState), from whichever thread makes it.
  std::recursive_mutex stateReportMutex_;
  // Closed by Stop: nothing is reported afterwards, and the transfer's waits and requests end.
  download::ReportGate reports_;
  download::TransferWaits waits_;

  // What the server has: the size the probe (or the first answer) found, -1 before one or when
  // none is announced; the version, which a partial file must still be to be resumed; the
  // partial file's length when the running request began.
  std::atomic<std::int64_t> remoteSize_{-1};
  std::string remoteValidator_;
  std::atomic<std::int64_t> resumeOffset_{0};
  // The server said it serves byte ranges of the file (transfer's thread).
  bool remoteTakesRanges_ = false;
  // A ranged partial file has holes: its bytes on disk are what the fetch wrote, not its length.
  std::optional<std::int64_t> rangedBytesOnDisk_;

  // The running request (transfer's thread; the byte counts are read on any thread). The easy
  // handle is the worker thread's (not owned), set for the task's length: one handle per thread
  // serves file after file, so its buffers and connection machinery are made once per thread.
  CURL* handle_ = nullptr;
  download::FileStream file_;
  // Held from the first open of the partial file until it takes its final name or fails: one
  // writer per partial file, whichever copy of the program runs it.
  platform::FileLock partialLock_;
  download::CurlSlist requestHeaders_;
  download::ResponseRecord response_;
  download::ProbeFreeStart probeFree_;
  download::DigestCheck digest_;
  // The user paused the request now ending (transfer's thread): a connection the server dropped
  // while it was held is resumed at once, without a retry's wait or its report.
  bool pausedDuringTry_ = false;
  static constexpr std::chrono::milliseconds kCappedReportSpacing{100};
  // How much of a body is written before it is handed to the disk: large enough that the disk
  // gets long sequential writes, small enough that a file's final sync waits for little.
  static constexpr std::int64_t kWriteBackChunk = 8 << 20;
};
