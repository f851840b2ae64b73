#pragma once
// The download page: one row per file of a paid order, start/pause of all transfers together,
// the reports of the transfers carried onto the rows, the file list of an earlier order, and the
// end of all files.
//
// Threads (the UI-thread methods abort in debug and sanitizer builds when called elsewhere):
// - BuildFileList: any thread (the polling thread, the task-queue worker); it reads the list and
//   makes the rows' data there, then waits for the UI thread, which only takes them over.
// - FetchFileList: the task-queue worker.
// - StartAllDownloads, OnDownloadClicked, OnOpenDirClicked, DrainTransferReports, Transfers,
//   StopTransfers, ReleaseTransfers, ForgetRows, InitSpeedLimit, OnSpeedLimitSelected: the UI
//   thread.
// - FileCount, FinishedCount: any thread.
// The transfers run on the workers the window's runner gives them and report into the transfer
// set; the set asks the UI thread for a drain, and a timer drains it about ten times a second.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "download/progress_relay.h"
#include "download/transfer_set.h"
#include "pages/file_rows.h"
#include "pages/page_context.h"
#include "store/classify.h"

namespace kit {
class Control;
class List;
class Progress;
}  // namespace kit

namespace pages {

// Drains the transfer reports onto the rows about ten times a second.
inline constexpr std::uint32_t kProgressTimer = 2100;

class DownloadPage {
 public:
  // `runTransfer` hands a transfer to a worker of the window's pool (false: the pool is going
  // away); the window owns the pool and outlives every task it gives.
  DownloadPage(PageContext context, download::TransferSet::TaskRunner runTransfer);
  ~DownloadPage();
  DownloadPage(const DownloadPage&) = delete;
  DownloadPage& operator=(const DownloadPage&) = delete;

  // Rows and transfers for the entries of a status reply's `files`; a list whose transfers have
  // started is kept.
  void BuildFileList(nlohmann::json files);
  // Fetches the current order's status again and lists its files, or reports why it cannot.
  void FetchFileList();
  // True for the status reply of a paid order that lists its files (an empty list included).
  static bool IsDeliverableOrder(const store::StatusResult& result);

  void StartAllDownloads();
  void OnDownloadClicked();
  void OnOpenDirClicked();
  // Fills the speed limit's choices ("不限速" selected); the window calls it once it is built.
  void InitSpeedLimit();
  // The user chose a speed limit: it caps all transfers together from now on, running ones too,
  // for the rest of the run (pause and continue keep it; the client keeps no settings).
  void OnSpeedLimitSelected();
  std::int64_t SpeedLimit() const { return speedLimit_; }
  // Applies the queued transfer reports to the rows and, once, runs the end of all files.
  void DrainTransferReports();

  // The list's transfers, made with the first file list.
  download::TransferSet& Transfers();
  std::int32_t FileCount() const { return transfers_ ? transfers_->FileCount() : 0; }
  std::int32_t FinishedCount() const { return transfers_ ? transfers_->FinishedCount() : 0; }

  // The teardown, in the window's order: StopTransfers (running transfers report "stopped",
  // nothing queued starts, returns when every task has returned), then the window releases its
  // pool, then ReleaseTransfers.
  void StopTransfers();
  void ReleaseTransfers();
  // The window's control tree is gone: the list and its row controls are no longer there.
  void ForgetRows();

  // Ends the process after the all-files-downloaded box, at once and without further teardown
  // (std::_Exit in the program: the transfers have closed their files by then).
  void SetProcessExit(std::function<void(int)> exitProcess) {
    exitProcess_ = std::move(exitProcess);
  }

 private:
  // The controls of one row control of the list, found once when it is made; the list hands the
  // row control from file to file as it scrolls.
  struct RowControls {
    kit::Progress* bar = nullptr;
    kit::Control* info = nullptr;
    kit::Control* state = nullptr;
    kit::Control* filename = nullptr;
    kit::Control* desc = nullptr;
  };

  // UI thread: an order started before continues in the folder its files were started in.
  void ResumeInOrderFolder();
  void BuildRows(FileRows rows, download::TransferSet::PreparedList transfers);
  // The list's row model: a row control made from the skin's row layout, and one filled with
  // the row at `position`.
  std::unique_ptr<kit::Control> MakeRowControl();
  void BindRow(kit::Control& control, int position);
  // `folder` with the shell (the current folder, absolute, when it is empty).
  void OpenFolder(const std::string& folder);
  // UI thread: "开始下载" is active once there are rows to start.
  void UpdateDownloadButton();
  bool HasFilesToStart() const;
  void ApplyTransferEvent(const download::TransferEvent& event);
  void RunAllFinishedSequence(const download::TransferSet::Drained& end);
  // Boxes the drain asks for are shown one at a time by work of their own, never from inside
  // the drain: while one is up, the timer's drains go on moving the rows.
  void QueueBox(std::function<void()> show);
  void ShowNextBox();

  PageContext ctx_;
  download::TransferSet::TaskRunner runTransfer_;
  // Created on the UI thread with the first file list.
  std::unique_ptr<download::TransferSet> transfers_;
  // What every row shows, found by file index, so that a report finds its row without a walk of
  // the list; the list's row controls show the rows in view (UI thread).
  FileRows rows_;
  kit::List* list_ = nullptr;
  std::unordered_map<const kit::Control*, RowControls> rowControls_;
  bool progressTimerStarted_ = false;
  // Set while a drain runs: a drain never runs inside another one.
  bool draining_ = false;
  std::deque<std::function<void()>> boxes_;  // UI thread, oldest first
  bool boxUp_ = false;                       // a box of the queue is shown now
  bool boxWorkPosted_ = false;               // a ShowNextBox is on its way
  std::function<void(int)> exitProcess_;
  // Bytes per second for all transfers together; 0: no limit.
  std::int64_t speedLimit_ = 0;
};

}  // namespace pages
