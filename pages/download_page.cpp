// The download page: the rows of the order's files, start/pause of all transfers, the reports of
// the transfers carried onto the rows, the file list of an earlier order, the end of all files,
// and the ordered teardown of the transfers.
#include <cstdlib>

#include "download/downloader.h"
#include "download/local_files.h"
#include "download/progress_text.h"
#include "download/save_folder.h"
#include "download/transfer_set.h"
#include "exec/thread_pool.h"
#include "kit/kit.h"
#include "pages/failure_texts.h"
#include "pages/json_read.h"
#include "pages/main_window_base.h"
#include "pages/skin_names.h"
#include "platform/os.h"
#include "platform/text.h"
#include "store/classify.h"
#include "store/endpoints.h"
#include "store/json_number.h"
#include "store/user_agent.h"

namespace pages {
namespace {

constexpr std::uint32_t kProgressPeriodMs = 100;

}  // namespace

download::TransferSet& MainWindowBase::Transfers() {
  if (!transfers_) {
    download::TransferSet::Options options;
    options.caFile = requestFrame_.caFile;
    options.runTask = [](std::function<void()> task) {
      try {
        // The future is dropped: each transfer reports through the set.
        ThreadPool::Instance().Commit([task = std::move(task)] {
          // Transfers are bulk work: the UI thread gets the processor first on a busy machine.
          platform::LowerCurrentThreadPriority();
          task();
        });
        return true;
      } catch (const std::runtime_error&) {
        return false;  // the pool is being torn down: the window is closing
      }
    };
    options.requestDrain = [this] {
      kit::UiDispatcher::Instance().Post([this] { DrainTransferReports(); });
    };
    transfers_ = std::make_unique<download::TransferSet>(std::move(options));
  }
  return *transfers_;
}

void MainWindowBase::BuildFileList(const nlohmann::json& files) {
  const std::vector<store::FileEntry> entries = store::ReadFileEntries(files);
  OnUi([this, &entries] {
    auto* list = Find<kit::List>(skin::kOrders);
    if (list == nullptr) {
      return;
    }
    if (Transfers().Started()) {
      // A second order's list never replaces files that are being written; they are fetched
      // by the next run of the program, which resumes from what is on disk.
      return;
    }
    // A new list (a second paid order, or the history) replaces the one that was never started.
    list->RemoveAll();
    std::vector<download::TransferFile> files;
    for (const store::FileEntry& entry : entries) {
      kit::DialogBuilder builder;
      std::unique_ptr<kit::Control> row = builder.Create(u"FileItem.xml", GetPaintManager());
      if (row == nullptr) {
        continue;
      }
      kit::PaintManager& paint = GetPaintManager();
      if (auto* name = paint.FindSubControlByName(row.get(), skin::kRowFilename)) {
        name->SetText(platform::FromUtf8(entry.file));
      }
      if (auto* desc = paint.FindSubControlByName(row.get(), skin::kRowDesc)) {
        desc->SetText(platform::FromUtf8(entry.name));
      }
      if (auto* state = paint.FindSubControlByName(row.get(), skin::kRowState)) {
        state->SetText(u"就绪");
      }
      if (auto* bar = dynamic_cast<kit::Progress*>(
              paint.FindSubControlByName(row.get(), skin::kRowProgress))) {
        bar->SetValue(0);
      }
      // The URL passes through the locale's code set as the file name does, so both name the
      // same characters.
      files.push_back({entry.index, platform::AnsiToUtf8(platform::Utf8ToAnsi(entry.url)),
                       platform::Utf8ToAnsi(entry.file)});
      row->SetTag(static_cast<std::uintptr_t>(entry.index));
      list->Add(std::move(row));
    }
    Transfers().Replace(files);
  });
}

void MainWindowBase::FetchFileList() {
  OnUi([this] {
    SelectTab(skin::kFileListWaiting);
    if (auto* wait = Find<kit::LoadingSpinner>(skin::kWaitList)) wait->Start();
  });
  const store::Reply reply = store::FetchOrderStatus(requestFrame_, state_.OrderSn(), &cancel_);
  if (state_.closing.load() != 0) {
    return;  // the request was cut short by the quit; nobody is left to tell
  }
  const store::StatusResult result = store::ClassifyStatusReply(reply);
  if (result.outcome == store::StatusOutcome::Unusable &&
      result.unusable == store::UnusableReason::Transport) {
    Box(u"无法连接服务器，请稍后重试！", u"发生错误", kit::MessageIcon::Error);
  } else if (IsDeliverableOrder(result)) {
    BuildFileList(result.files);
    OnUi([this] { SelectTab(skin::kFileList); });
    return;
  } else {
    // Every other reply, a body that is no JSON (an HTML error page) included, is an order the
    // client cannot deliver: waiting on for a reply that will not come helps nobody.
    Box(platform::FromUtf8(reply.body), u"看看", kit::MessageIcon::None);
    Box(u"订单信息错误，请重新启动程序或者联系客服解决。", u"发生未知错误",
        kit::MessageIcon::Error);
  }
  state_.pollingSuspended = 1;
  OnUi([this] { SelectTab(skin::kProductPage); });
}

bool MainWindowBase::IsDeliverableOrder(const store::StatusResult& result) {
  // A paid order is delivered from its list of files; a reply without one says nothing usable.
  return result.outcome == store::StatusOutcome::Status && result.status == store::kStatusPaid &&
         result.files.is_array();
}

void MainWindowBase::StartAllDownloads() {
  if (!progressTimerStarted_) {
    progressTimerStarted_ = SetTimer(kProgressTimer, kProgressPeriodMs);
  }
  // Paused transfers continue at once; only files not yet started wait for a worker.
  Transfers().StartAll();
}

void MainWindowBase::OnDownloadClicked() {
  if (choiceDir_ != nullptr) {
    choiceDir_->SetEnabled(false);  // for good: the folder cannot change under running transfers
  }
  auto* button = Find<kit::Control>(skin::kDownloadButton);
  if (button == nullptr) {
    return;
  }
  button->SetEnabled(false);
  if (button->GetTag() == 0) {
    button->SetTag(1);
    button->SetText(u"暂停下载");
    StartAllDownloads();
  } else {
    button->SetTag(0);
    button->SetText(u"开始下载");
    Transfers().PauseAll();
  }
  button->SetEnabled(true);
}

void MainWindowBase::OnOpenDirClicked() {
  std::string folder = download::SaveFolder();
  if (folder.empty()) folder = ".";
  kit::OpenWithShell(platform::ToWide(folder, platform::CodePage::Ansi));
}

void MainWindowBase::RunAllFinishedSequence(bool anyFailed) {
  if (progressTimerStarted_) {
    KillTimer(kProgressTimer);  // nothing is left to report
    progressTimerStarted_ = false;
  }
  if (auto* button = Find<kit::Control>(skin::kDownloadButton)) button->SetVisible(false);
  if (anyFailed) {
    // Not every file arrived: say so instead of congratulating; the next run resumes them.
    Box(u"部分文件下载失败，请重新打开程序继续下载。", u"发生错误", kit::MessageIcon::Error);
    return;
  }
  if (Box(u"所有文件已全部下载完成，请按教程安装使用！", u"恭喜您!", kit::MessageIcon::None) ==
          kit::MessageResult::No ||
      state_.closing.load() != 0) {
    return;  // the window went away while the box was due
  }
  const std::string programFolder = platform::RemoveFileSpec(platform::ModulePath());
  kit::OpenWithShell(
      platform::ToWide(programFolder.empty() ? "." : programFolder, platform::CodePage::Ansi));
  exitProcess_(0);
}

kit::Control* MainWindowBase::RowOf(std::int32_t index) {
  auto* list = Find<kit::List>(skin::kOrders);
  if (list == nullptr) return nullptr;
  for (int i = 0; i < list->GetCount(); ++i) {
    kit::Control* row = list->GetItemAt(i);
    if (row != nullptr && row->GetTag() == static_cast<std::uintptr_t>(index)) return row;
  }
  return nullptr;
}

void MainWindowBase::DrainTransferReports() {
  if (!transfers_ || draining_) {
    return;
  }
  draining_ = true;
  const download::TransferSet::Drained drained = transfers_->Drain();
  for (const download::TransferEvent& event : drained.events) {
    ApplyTransferEvent(event);
  }
  if (drained.diskProblem && state_.closing.load() == 0) {
    // What only the user can fix is said once per run, with the folder it concerns.
    const std::string& folder = drained.diskProblem->folder;
    const auto text =
        DiskProblemText(drained.diskProblem->failure,
                        platform::ToWide(folder.empty() ? "." : folder, platform::CodePage::Ansi));
    if (text) Box(*text, u"错误", kit::MessageIcon::Warning);
  }
  if (drained.allFinished && state_.closing.load() == 0) {
    RunAllFinishedSequence(drained.anyFailed);
  }
  draining_ = false;
}

void MainWindowBase::ApplyTransferEvent(const download::TransferEvent& event) {
  using Kind = download::TransferEvent::Kind;
  if (event.kind == Kind::Box) {
    const BoxText box = EngineBoxText(event.box);
    Box(box.text, box.caption, kit::MessageIcon::None);
    return;
  }
  kit::Control* row = RowOf(event.index);
  if (row == nullptr) return;
  kit::PaintManager& paint = GetPaintManager();
  auto* bar = dynamic_cast<kit::Progress*>(paint.FindSubControlByName(row, skin::kRowProgress));
  if (event.kind == Kind::Progress) {
    if (bar != nullptr) bar->SetValue(download::ProgressPercent(event.announced, event.received));
    if (auto* info = paint.FindSubControlByName(row, skin::kRowInfo)) {
      info->SetText(
          download::RowInfoText(event.announced, event.received, event.speed, event.remaining));
    }
    return;
  }
  if (event.kind == Kind::State && event.code == CDownloader::StateDone && bar != nullptr) {
    bar->SetValue(100);
  }
  auto* state = paint.FindSubControlByName(row, skin::kRowState);
  if (state == nullptr || state->GetTag() != 0) {
    return;  // final: never changed again
  }
  if (event.kind == Kind::Retry) {
    state->SetText(download::RetryText(event.code, event.attempts));
    return;
  }
  if (download::IsFinishingState(event.code)) state->SetTag(1);
  state->SetText(download::StateText(event.code));
}

void MainWindowBase::TearDownTransfers() {
  if (progressTimerStarted_) {
    KillTimer(kProgressTimer);
    progressTimerStarted_ = false;
  }
  if (transfers_) {
    // A running transfer reports 500 and nothing after it; one still queued never starts; the
    // call returns once every task of the list has returned.
    transfers_->StopAll();
  }
  if (ThreadPool::Exists()) {
    ThreadPool::Release();
  }
  transfers_.reset();
}

}  // namespace pages
