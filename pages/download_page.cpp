#include "pages/download_page.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "download/downloader.h"
#include "download/free_space.h"
#include "download/progress_text.h"
#include "download/remembered_folders.h"
#include "download/save_folder.h"
#include "kit/kit.h"
#include "pages/failure_texts.h"
#include "pages/network_texts.h"
#include "pages/save_folder_panel.h"
#include "pages/skin_names.h"
#include "pages/store_text.h"
#include "platform/os.h"
#include "platform/text.h"
#include "store/endpoints.h"

namespace pages {
namespace {

constexpr std::uint32_t kProgressPeriodMs = 100;

// The speed limit's choices. "MB" is the unit the rows' speed texts show as "M" (2^20 bytes), so
// that a capped list's speeds add up to the figure chosen.
constexpr std::int64_t kMebibyte = 1024 * 1024;
struct SpeedChoice {
  const char16_t* text;
  std::int64_t bytesPerSecond;
};
constexpr SpeedChoice kSpeedChoices[] = {
    {u"不限速", 0},
    {u"1 MB/s", 1 * kMebibyte},
    {u"2 MB/s", 2 * kMebibyte},
    {u"5 MB/s", 5 * kMebibyte},
    {u"10 MB/s", 10 * kMebibyte},
};

}  // namespace

DownloadPage::DownloadPage(PageContext context, download::TransferSet::TaskRunner runTransfer)
    : ctx_(context),
      runTransfer_(std::move(runTransfer)),
      exitProcess_([](int code) { std::_Exit(code); }) {}

DownloadPage::~DownloadPage() = default;

download::TransferSet& DownloadPage::Transfers() {
  kit::ExpectUiThread("DownloadPage::Transfers");
  if (!transfers_) {
    download::TransferSet::Options options;
    options.caFile = ctx_.requestFrame.caFile;
    options.runTask = runTransfer_;
    options.requestDrain = [this] { ctx_.host.Post([this] { DrainTransferReports(); }); };
    transfers_ = std::make_unique<download::TransferSet>(std::move(options));
    transfers_->SetSpeedLimit(speedLimit_);
  }
  return *transfers_;
}

void DownloadPage::InitSpeedLimit() {
  kit::ExpectUiThread("DownloadPage::InitSpeedLimit");
  auto* combo = ctx_.host.Find<kit::Combo>(skin::kSpeedLimit);
  if (combo == nullptr) {
    return;
  }
  combo->RemoveAll();
  for (const SpeedChoice& choice : kSpeedChoices) {
    auto element = std::make_unique<kit::ListLabelElement>();
    element->SetText(choice.text);
    element->SetAttribute(u"height", u"30");
    element->SetTag(static_cast<std::uintptr_t>(choice.bytesPerSecond));
    combo->Add(std::move(element));
  }
  combo->SelectItem(0);
}

void DownloadPage::OnSpeedLimitSelected() {
  kit::ExpectUiThread("DownloadPage::OnSpeedLimitSelected");
  const auto* combo = ctx_.host.Find<kit::Combo>(skin::kSpeedLimit);
  if (combo == nullptr || combo->GetCurSel() < 0) {
    return;
  }
  speedLimit_ = static_cast<std::int64_t>(combo->GetSelectedTag());
  if (transfers_) {
    transfers_->SetSpeedLimit(speedLimit_);
  }
}

void DownloadPage::BuildFileList(nlohmann::json files) {
  // The rows' data and the transfers' list are made here, off the UI thread: for an order of
  // many thousand files they are most of the work, and the UI thread only takes them over.
  std::vector<store::FileEntry> entries = store::ReadFileEntries(std::move(files));
  FileRows rows(entries);
  std::vector<download::TransferFile> transferFiles;
  transferFiles.reserve(entries.size());
  for (store::FileEntry& entry : entries) {
    // Name and address stay UTF-8 as the store sent them: paths are UTF-8 down to the file
    // calls, so a Chinese name arrives under that name on every system and code page.
    transferFiles.push_back(
        {entry.index, std::move(entry.url), std::move(entry.file), std::move(entry.sha256)});
  }
  entries = {};  // a long list is held once at a time, not twice
  download::TransferSet::PreparedList transfers =
      download::TransferSet::Prepare(std::move(transferFiles));
  ctx_.host.OnUi([&] { BuildRows(std::move(rows), std::move(transfers)); });
}

void DownloadPage::BuildRows(FileRows rows, download::TransferSet::PreparedList transfers) {
  kit::ExpectUiThread("DownloadPage::BuildRows");
  auto* list = ctx_.host.Find<kit::List>(skin::kOrders);
  if (list == nullptr) {
    return;
  }
  if (Transfers().Started()) {
    // A second order's list never replaces files that are being written; they are fetched by
    // the next run of the program, which resumes from what is on disk.
    return;
  }
  // A new list (a second paid order, or the history) replaces the one that was never started.
  list_ = list;
  rowControls_.clear();  // the list's row controls go with its old rows
  rows_ = std::move(rows);
  kit::List::RowModel model;
  model.count = rows_.Count();
  model.makeRow = [this] { return MakeRowControl(); };
  model.bindRow = [this](kit::Control& control, int position) { BindRow(control, position); };
  list->SetRowModel(std::move(model));
  Transfers().Replace(std::move(transfers));
  ResumeInOrderFolder();
  UpdateDownloadButton();
}

void DownloadPage::ResumeInOrderFolder() {
  // An order whose files were started before (in this run or an earlier one) continues in the
  // folder they were started in, where its partial files are; a folder gone since leaves the
  // folder as it is.
  const std::optional<std::string> folder = download::RememberedOrderFolder(ctx_.state.OrderSn());
  if (!folder || *folder == download::SaveFolder() ||
      download::JudgeChosenFolder(*folder) != download::FolderVerdict::Accepted) {
    return;
  }
  download::SetSaveFolder(*folder);
  SaveFolderPanel(ctx_.host).UpdateFreeSpace();
}

std::unique_ptr<kit::Control> DownloadPage::MakeRowControl() {
  kit::PaintManager& paint = ctx_.host.Controls();
  kit::DialogBuilder builder;
  std::unique_ptr<kit::Control> row = builder.Create(u"FileItem.xml", paint);
  if (row == nullptr) {
    return nullptr;
  }
  RowControls controls;
  controls.bar =
      dynamic_cast<kit::Progress*>(paint.FindSubControlByName(row.get(), skin::kRowProgress));
  controls.info = paint.FindSubControlByName(row.get(), skin::kRowInfo);
  controls.state = paint.FindSubControlByName(row.get(), skin::kRowState);
  controls.filename = paint.FindSubControlByName(row.get(), skin::kRowFilename);
  controls.desc = paint.FindSubControlByName(row.get(), skin::kRowDesc);
  rowControls_[row.get()] = controls;
  return row;
}

void DownloadPage::BindRow(kit::Control& control, int position) {
  const auto found = rowControls_.find(&control);
  if (found == rowControls_.end()) return;
  const RowControls& controls = found->second;
  const FileRow& row = rows_.At(position);
  control.SetTag(static_cast<std::uintptr_t>(row.index));
  // Both end a text too long for them with "…": the whole text is their tool tip.
  if (controls.filename != nullptr) {
    controls.filename->SetText(platform::FromUtf8(row.file));
    controls.filename->SetToolTip(controls.filename->GetText());
  }
  if (controls.desc != nullptr) {
    controls.desc->SetText(platform::FromUtf8(row.name));
    controls.desc->SetToolTip(controls.desc->GetText());
  }
  // A reader tells the rows apart by their file: the row is named by its file and its state,
  // the bar after its file, so that a change of either is tied to the file.
  const std::u16string file = platform::FromUtf8(row.file);
  control.SetAccName(file + u"，" + std::u16string(row.ShownState()));
  if (controls.bar != nullptr) {
    controls.bar->SetAccName(file + u" 下载进度");
    controls.bar->SetValue(row.percent);
  }
  if (controls.info != nullptr) controls.info->SetText(row.info);
  if (controls.state != nullptr) {
    controls.state->SetText(std::u16string(row.ShownState()));
    controls.state->SetToolTip(std::u16string(row.ShownStateToolTip()));
    controls.state->SetTag(row.final ? 1 : 0);  // final: never changed again
  }
}

void DownloadPage::ForgetRows() {
  list_ = nullptr;
  rowControls_.clear();
}

void DownloadPage::UpdateDownloadButton() {
  // "开始下载" is active only while there is a list to start (or a started one to pause).
  if (auto* button = ctx_.host.Find<kit::Control>(skin::kDownloadButton)) {
    button->SetEnabled(HasFilesToStart());
  }
}

bool DownloadPage::HasFilesToStart() const {
  return transfers_ && (transfers_->Size() > 0 || transfers_->Started());
}

void DownloadPage::FetchFileList() {
  ctx_.host.OnUi([this] {
    ctx_.host.SelectTab(skin::kFileListWaiting);
    if (auto* wait = ctx_.host.Find<kit::LoadingSpinner>(skin::kWaitList)) wait->Start();
    // Nothing to start until the list is there; a list already running stays in control.
    if (!transfers_ || !transfers_->Started()) {
      ctx_.host.SetControlEnabled(skin::kDownloadButton, false);
    }
  });
  store::Reply reply =
      store::FetchOrderStatusWithTries(ctx_.requestFrame, ctx_.state.OrderSn(), &ctx_.cancel);
  if (ctx_.state.closing.load() != 0) {
    return;  // the request was cut short by the quit; nobody is left to tell
  }
  store::StatusResult result = store::ClassifyStatusReply(reply);
  if (result.outcome == store::StatusOutcome::Unusable &&
      result.unusable == store::UnusableReason::Transport) {
    ctx_.host.Box(NetworkFailureText(reply.cause), u"发生错误", kit::MessageIcon::Error);
  } else if (IsDeliverableOrder(result)) {
    reply = {};  // the reply's text is not held beside the list made from it
    BuildFileList(std::move(result.files));
    ctx_.host.OnUi([this] { ctx_.host.SelectTab(skin::kFileList); });
    return;
  } else {
    // Every other reply, a body that is no JSON (an HTML error page) included, is an order the
    // client cannot deliver: waiting on for a reply that will not come helps nobody.
    ctx_.host.Box(ShownStoreText(reply.body), u"看看", kit::MessageIcon::None);
    ctx_.host.Box(u"订单信息错误，请重新启动程序或者联系客服解决。", u"发生未知错误",
                  kit::MessageIcon::Error);
  }
  ctx_.state.pollingSuspended = 1;
  ctx_.host.OnUi([this] { ctx_.host.SelectTab(skin::kProductPage); });
}

bool DownloadPage::IsDeliverableOrder(const store::StatusResult& result) {
  // A paid order is delivered from its list of files; a reply without one says nothing usable.
  return result.outcome == store::StatusOutcome::Status && result.status == store::kStatusPaid &&
         result.files.is_array();
}

void DownloadPage::StartAllDownloads() {
  kit::ExpectUiThread("DownloadPage::StartAllDownloads");
  if (!progressTimerStarted_) {
    progressTimerStarted_ = ctx_.host.SetTimer(kProgressTimer, kProgressPeriodMs);
  }
  // Paused transfers continue at once; only files not yet started wait for a worker.
  Transfers().StartAll();
}

void DownloadPage::OnDownloadClicked() {
  kit::ExpectUiThread("DownloadPage::OnDownloadClicked");
  if (!HasFilesToStart()) {
    return;  // a click that arrived before the list: the folder stays free, nothing starts
  }
  if (auto* choiceDir = ctx_.host.Find<kit::Control>(skin::kChoiceDirButton)) {
    choiceDir->SetEnabled(false);  // for good: the folder cannot change under running transfers
  }
  auto* button = ctx_.host.Find<kit::Control>(skin::kDownloadButton);
  if (button == nullptr) {
    return;
  }
  button->SetEnabled(false);
  if (button->GetTag() == 0) {
    button->SetTag(1);
    button->SetText(u"暂停下载");
    // Where this order's files start is where a later run continues them. Not kept (no settings
    // folder): the transfers go on; only a later run would not find them.
    download::RememberOrderFolder(ctx_.state.OrderSn(), download::SaveFolder());
    StartAllDownloads();
  } else {
    button->SetTag(0);
    button->SetText(u"开始下载");
    Transfers().PauseAll();
  }
  button->SetEnabled(true);
}

void DownloadPage::OnOpenDirClicked() {
  kit::ExpectUiThread("DownloadPage::OnOpenDirClicked");
  OpenFolder(download::SaveFolder());
}

void DownloadPage::OpenFolder(const std::string& folder) {
  // Without a save folder the files land in the current folder. The shell is handed its
  // absolute path: a relative one ("." above all) means something else to each system's shell,
  // so the kit opens none.
  std::string shown = folder;
  if (shown.empty()) {
    std::error_code error;
    const std::u8string current = std::filesystem::current_path(error).u8string();
    if (error) return;
    shown.assign(current.begin(), current.end());
  }
  kit::OpenWithShell(platform::ToWide(shown, platform::kPathCodePage));
}

void DownloadPage::RunAllFinishedSequence(const download::TransferSet::Drained& end) {
  const bool anyFailed = end.anyFailed;
  if (progressTimerStarted_) {
    ctx_.host.KillTimer(kProgressTimer);  // nothing is left to report
    progressTimerStarted_ = false;
  }
  if (auto* button = ctx_.host.Find<kit::Control>(skin::kDownloadButton)) {
    button->SetVisible(false);
  }
  if (anyFailed) {
    // Not every file arrived: say so instead of congratulating; the next run resumes them.
    ctx_.host.Box(EndOfListFailureText(end.allFailed, end.newRunMayHelp), u"发生错误",
                  kit::MessageIcon::Error);
    return;
  }
  // The box says what its confirmation does: the program ends with it.
  if (ctx_.host.Box(u"所有文件已全部下载完成，请按教程安装使用！", u"恭喜您!",
                    kit::MessageIcon::None, kit::MessageButtons::Ok,
                    u"点击“确定”后将打开下载文件夹，程序随即关闭。") == kit::MessageResult::No ||
      ctx_.state.closing.load() != 0) {
    return;  // the window went away while the box was due
  }
  // The folder the files are in: for a portable copy that is its own folder, for an installed
  // program the user's download folder, never the system's program folder.
  OpenFolder(download::SaveFolder());
  exitProcess_(0);
}

void DownloadPage::DrainTransferReports() {
  kit::ExpectUiThread("DownloadPage::DrainTransferReports");
  if (!transfers_ || draining_) {
    return;
  }
  draining_ = true;
  const download::TransferSet::Drained drained = transfers_->Drain();
  for (const download::TransferEvent& event : drained.events) {
    ApplyTransferEvent(event);
  }
  if (drained.diskProblem && ctx_.state.closing.load() == 0) {
    // What only the user can fix is said once per run, with the folder it concerns.
    const std::string& folder = drained.diskProblem->folder;
    const auto text =
        DiskProblemText(drained.diskProblem->failure,
                        platform::ToWide(folder.empty() ? "." : folder, platform::kPathCodePage));
    if (text) {
      QueueBox([this, text = *text] { ctx_.host.Box(text, u"错误", kit::MessageIcon::Warning); });
    }
  }
  if (drained.allFinished && ctx_.state.closing.load() == 0) {
    // After the boxes queued before it, so the last word is the end of all files.
    download::TransferSet::Drained end;
    end.allFinished = true;
    end.anyFailed = drained.anyFailed;
    end.allFailed = drained.allFailed;
    end.newRunMayHelp = drained.newRunMayHelp;
    QueueBox([this, end = std::move(end)] {
      if (ctx_.state.closing.load() == 0) RunAllFinishedSequence(end);
    });
  }
  draining_ = false;
}

void DownloadPage::QueueBox(std::function<void()> show) {
  boxes_.push_back(std::move(show));
  if (boxUp_ || boxWorkPosted_) {
    return;  // the box that is up posts the next one when it closes
  }
  boxWorkPosted_ = true;
  ctx_.host.Post([this] { ShowNextBox(); });
}

void DownloadPage::ShowNextBox() {
  boxWorkPosted_ = false;
  if (boxUp_ || boxes_.empty()) {
    return;
  }
  std::function<void()> show = std::move(boxes_.front());
  boxes_.pop_front();
  boxUp_ = true;
  show();  // may run a nested loop for as long as the box is up
  boxUp_ = false;
  if (!boxes_.empty() && !boxWorkPosted_) {
    // Posted, not shown from here: when the window's run has ended meanwhile, the post is
    // dropped and no box holds the teardown.
    boxWorkPosted_ = true;
    ctx_.host.Post([this] { ShowNextBox(); });
  }
}

void DownloadPage::ApplyTransferEvent(const download::TransferEvent& event) {
  using Kind = download::TransferEvent::Kind;
  if (event.kind == Kind::Box) {
    // Owned by no window, as the engine's boxes are: pause, continue and close stay usable.
    QueueBox([this, box = EngineBoxText(event.box)] {
      ctx_.host.UnownedBox(box.text, box.caption, kit::MessageIcon::None);
    });
    return;
  }
  // The row's data changes whether or not it is in view; its controls only when it is.
  const int position = rows_.Apply(event);
  if (position >= 0 && list_ != nullptr) list_->RefreshRow(position);
}

void DownloadPage::StopTransfers() {
  kit::ExpectUiThread("DownloadPage::StopTransfers");
  if (progressTimerStarted_) {
    ctx_.host.KillTimer(kProgressTimer);
    progressTimerStarted_ = false;
  }
  if (transfers_) {
    // A running transfer reports 500 and nothing after it; one still queued never starts; the
    // call returns once every task of the list has returned.
    transfers_->StopAll();
  }
}

void DownloadPage::ReleaseTransfers() {
  kit::ExpectUiThread("DownloadPage::ReleaseTransfers");
  transfers_.reset();
}

}  // namespace pages
