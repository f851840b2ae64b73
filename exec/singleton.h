#pragma once
#include "exec/non_copyable.h"

namespace Util {

// One process-wide instance per type, created by the first Instance() and deleted only by an
// explicit Release(). There is no lock: the first call for each type is made on the main thread
// before any other thread can reach the type. Nothing is released implicitly at exit.
template <typename T>
class Singleton : public NonCopyable {
 public:
  static T& Instance() {
    if (instance_ == nullptr) {
      instance_ = new T();  // NOLINT(cppcoreguidelines-owning-memory): freed by Release
    }
    return *instance_;
  }

  static bool Exists() { return instance_ != nullptr; }

  static void Release() {
    // Cleared before the delete so that a destructor that looks at the type sees "gone".
    T* doomed = instance_;
    instance_ = nullptr;
    delete doomed;  // NOLINT(cppcoreguidelines-owning-memory): the one owner
  }

  virtual ~Singleton() = default;

 protected:
  Singleton() = default;

 private:
  static inline T* instance_ = nullptr;
};

}  // namespace Util
