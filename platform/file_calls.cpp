/*
 * Holds one shared observer in an atomically swapped pointer, which each reported file call loads
 * and, if set, runs on its own thread.
 */
#include "platform/file_calls.h"

#include <atomic>
#include <memory>

namespace platform {
namespace {

std::shared_ptr<const FileCallObserver>& Slot() {
  static std::shared_ptr<const FileCallObserver> observer;
  return observer;
}

}  // namespace

void ObserveFileCalls(FileCallObserver observer) {
  std::atomic_store(&Slot(), observer
                                 ? std::make_shared<const FileCallObserver>(std::move(observer))
                                 : std::shared_ptr<const FileCallObserver>());
}

void NoteFileCall(FileCall call, const std::string& path) {
  // This copy shares ownership, so the observer outlives its call even if another thread replaces
  // it meanwhile.
  const std::shared_ptr<const FileCallObserver> observer = std::atomic_load(&Slot());
  if (observer) {
    (*observer)(call, path);
  }
}

}  // namespace platform
