#include "pages/save_folder_panel.h"

#include "download/free_space.h"
#include "download/remembered_folders.h"
#include "download/save_folder.h"
#include "kit/kit.h"
#include "pages/skin_names.h"
#include "platform/os.h"
#include "platform/text.h"

namespace pages {

void SaveFolderPanel::UpdateFreeSpace() {
  kit::ExpectUiThread("SaveFolderPanel::UpdateFreeSpace");
  const std::string folder = download::SaveFolder();
  if (folder.empty()) {
    return;
  }
  auto* diskSpace = host_.Find<kit::Control>(skin::kDiskSpace);
  if (auto bytes = platform::FreeBytes(folder); bytes && diskSpace != nullptr) {
    diskSpace->SetText(download::FreeSpaceText(*bytes));
  }
  if (auto* saveDir = host_.Find<kit::Control>(skin::kSaveDir)) {
    ShowFolder(*saveDir, platform::ToWide(folder, platform::kPathCodePage));
  }
}

void SaveFolderPanel::ShowFolder(kit::Control& saveDir, std::u16string folder) {
  // The field shows the end of a path too long for it; the whole path is its tool tip, and why
  // it is not the folder of the last run when that one is gone.
  std::u16string tip = folder;
  if (const std::string gone = download::GoneRememberedFolder(); !gone.empty()) {
    tip += u"\n" + GoneFolderNotice(platform::ToWide(gone, platform::kPathCodePage));
  }
  saveDir.SetToolTip(std::move(tip));
  saveDir.SetText(std::move(folder));
}

std::u16string SaveFolderPanel::GoneFolderNotice(const std::u16string& gone) {
  return u"上次使用的文件夹“" + gone + u"”已不存在，已改用默认文件夹。";
}

void SaveFolderPanel::ChooseSaveFolder() {
  kit::ExpectUiThread("SaveFolderPanel::ChooseSaveFolder");
  if (host_.Find<kit::Control>(skin::kSaveDir) == nullptr) {
    return;
  }
  // The dialog opens at the folder the files go to now.
  std::optional<std::u16string> chosen =
      kit::BrowseForFolder(nullptr, u"请选择您的配置存放文件夹:",
                           platform::ToWide(download::SaveFolder(), platform::kPathCodePage));
  if (!chosen) {
    return;
  }
  const std::string path = platform::ToNarrow(*chosen, platform::kPathCodePage);
  const download::FolderVerdict verdict = download::JudgeChosenFolder(path);
  if (verdict != download::FolderVerdict::Accepted) {
    host_.Box(download::FolderRefusalText(verdict), u"提示", kit::MessageIcon::Information);
    return;
  }
  download::SetSaveFolder(path);
  download::SetGoneRememberedFolder({});
  // The folder of the next start too. Not kept (no settings folder, a full disk): this run
  // goes on in it all the same.
  download::RememberChosenFolder(path);
  // Looked up again: the window may have gone while the folder dialog ran.
  if (auto* saveDir = host_.Find<kit::Control>(skin::kSaveDir)) {
    ShowFolder(*saveDir, *chosen);
  }
  UpdateFreeSpace();
}

}  // namespace pages
