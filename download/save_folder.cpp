/*
 * Keeps two process-wide strings behind one mutex, each read out as a copy and replaced whole, and
 * picks the starting folder without storing it.
 */
#include "download/save_folder.h"

#include <mutex>

#include "platform/user_folders.h"

namespace download {
namespace {

std::mutex& FolderMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a bare reference, so the caller must hold FolderMutex for as long as it uses it.
std::string& FolderValue() {
  static std::string folder;
  return folder;
}

std::string& GoneValue() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string GoneRememberedFolder() {
  std::lock_guard lock(FolderMutex());
  // The copy is made before the lock is released.
  return GoneValue();
}

void SetGoneRememberedFolder(std::string folder) {
  std::lock_guard lock(FolderMutex());
  GoneValue() = std::move(folder);
}

std::string SaveFolder() {
  std::lock_guard lock(FolderMutex());
  return FolderValue();
}

void SetSaveFolder(std::string folder) {
  std::lock_guard lock(FolderMutex());
  FolderValue() = std::move(folder);
}

std::string DefaultSaveFolder(const std::string& programFolder) {
  if (platform::CanCreateFilesIn(programFolder)) return programFolder;
  const std::string downloads = platform::UserDownloadFolder();
  // Creation comes before the write test, which needs an existing folder.
  if (!downloads.empty() && platform::CreateFolders(downloads) &&
      platform::CanCreateFilesIn(downloads)) {
    return downloads;
  }
  return programFolder;
}

}  // namespace download
