#pragma once
// The order in which files become durable and visible, observable by tests: the calls that make
// data durable or give a file its name report here before they are made. No observer (the
// program) costs one atomic load per call.
#include <functional>
#include <string>

namespace platform {

enum class FileCall {
  WriteBack,   // a range of a file's data was handed to the disk early (StartWriteBack)
  SyncData,    // a file's data were flushed to the disk (FileLock::SyncData)
  Rename,      // a file took a new name (RenameReplacing; path: the new name)
  SyncFolder,  // a folder's entries were flushed to the disk (SyncFolder)
};

using FileCallObserver = std::function<void(FileCall call, const std::string& path)>;

// Installs (or, with an empty function, removes) the observer. For tests: set it while no file
// call runs.
void ObserveFileCalls(FileCallObserver observer);

void NoteFileCall(FileCall call, const std::string& path);

}  // namespace platform
