#include "download/save_folder.h"

#include <mutex>

namespace download {
namespace {

std::mutex& FolderMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& FolderValue() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string SaveFolder() {
  std::lock_guard lock(FolderMutex());
  return FolderValue();
}

void SetSaveFolder(std::string folder) {
  std::lock_guard lock(FolderMutex());
  FolderValue() = std::move(folder);
}

}  // namespace download
