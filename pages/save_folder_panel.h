#pragma once
// The save folder line of the download page: the folder, its free space and the folder choice.
// UI thread only; the download page freezes the choice once the first download has started.
#include <string>

#include "pages/page_host.h"

namespace pages {

class SaveFolderPanel {
 public:
  explicit SaveFolderPanel(PageHost& host) : host_(host) {}

  // Shows the save folder and its free space.
  void UpdateFreeSpace();
  // Asks for a folder, checks it and makes it the save folder (and the folder of the next
  // start), or says why not.
  void ChooseSaveFolder();
  // What the folder field's tool tip adds when the last run's folder is gone.
  static std::u16string GoneFolderNotice(const std::u16string& gone);

 private:
  static void ShowFolder(kit::Control& saveDir, std::u16string folder);

  PageHost& host_;
};

}  // namespace pages
