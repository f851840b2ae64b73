#pragma once
// The message boxes that are up now, so that the end of a window's modal run closes the boxes
// shown inside it. A box owned by no window leaves the program's windows usable; when the main
// window's run ends under it (the user closed the window), the box's own nested loop would hold
// that run, and with it the program, until somebody answered a box nobody needs any more.
//
// Threads: UI thread only.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace kit::detail {

class OpenBoxes {
 public:
  // Registered while a box is up; `close` ends it as its cancelling button would.
  class Scope {
   public:
    explicit Scope(std::function<void()> close);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::uint64_t id_;
  };

  // How many boxes are up now.
  static std::size_t Depth();
  // Closes every box beyond the first `depth` (those opened later), innermost first.
  static void CloseAbove(std::size_t depth);
};

}  // namespace kit::detail
