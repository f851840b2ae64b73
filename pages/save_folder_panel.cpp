// The save folder line of the download page: the folder, its free space and the folder choice.
// UI thread only; the folder is frozen once the first download has been started.
#include "download/free_space.h"
#include "download/save_folder.h"
#include "kit/kit.h"
#include "pages/main_window_base.h"
#include "platform/os.h"
#include "platform/text.h"

namespace pages {

void MainWindowBase::UpdateFreeSpace() {
  const std::string folder = download::SaveFolder();
  if (folder.empty()) {
    return;
  }
  if (auto bytes = platform::FreeBytes(folder); bytes && diskSpace_ != nullptr) {
    diskSpace_->SetText(download::FreeSpaceText(*bytes));
  }
  if (saveDir_ != nullptr) {
    saveDir_->SetText(platform::ToWide(folder, platform::CodePage::Ansi));
  }
}

void MainWindowBase::ChooseSaveFolder() {
  if (saveDir_ == nullptr) {
    return;
  }
  std::optional<std::u16string> chosen =
      kit::BrowseForFolder(nullptr, u"请选择您的配置存放文件夹:");
  if (!chosen) {
    return;
  }
  const std::string path = platform::ToNarrow(*chosen, platform::CodePage::Ansi);
  const download::FolderVerdict verdict = download::JudgeChosenFolder(path);
  if (verdict != download::FolderVerdict::Accepted) {
    Box(download::FolderRefusalText(verdict), u"提示", kit::MessageIcon::Information);
    return;
  }
  download::SetSaveFolder(path);
  saveDir_->SetText(*chosen);
  UpdateFreeSpace();
}

}  // namespace pages
