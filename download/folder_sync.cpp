#include "download/folder_sync.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/files.h"

namespace download {
namespace {

// One folder's syncs: numbered as they begin; `finished` is the number of the last one that ended.
struct FolderState {
  std::uint64_t started = 0;
  std::uint64_t finished = 0;
  bool running = false;
  bool lastSucceeded = true;
};

struct Syncs {
  std::mutex mutex;
  std::condition_variable ended;
  std::map<std::string, FolderState> folders;
};

Syncs& TheSyncs() {
  static Syncs syncs;
  return syncs;
}

}  // namespace

bool SyncFolderAfterRename(const std::string& folder) {
  Syncs& syncs = TheSyncs();
  std::unique_lock lock(syncs.mutex);
  FolderState& state = syncs.folders[folder];
  // A sync running now may have read the folder before this rename: only the next one counts.
  const std::uint64_t needed = state.started + 1;
  syncs.ended.wait(lock, [&] { return state.finished >= needed || !state.running; });
  if (state.finished >= needed) {
    return state.lastSucceeded;
  }
  state.running = true;
  const std::uint64_t mine = ++state.started;
  lock.unlock();
  const bool synced = platform::SyncFolder(folder);
  lock.lock();
  state.finished = mine;
  state.lastSucceeded = synced;
  state.running = false;
  syncs.ended.notify_all();
  return synced;
}

}  // namespace download
