/*
 * Keeps a list of close functions for the boxes that are up: a Scope adds one and takes it out
 * again when it ends, and CloseAbove calls those beyond a given depth.
 */
#include "open_boxes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kit::detail {
namespace {

struct OpenBox {
  std::uint64_t id = 0;
  std::function<void()> close;
};

// Oldest first; UI thread only.
std::vector<OpenBox>& Boxes() {
  static std::vector<OpenBox> boxes;
  return boxes;
}

std::uint64_t g_nextId = 1;

}  // namespace

OpenBoxes::Scope::Scope(std::function<void()> close) : id_(g_nextId++) {
  Boxes().push_back({id_, std::move(close)});
}

OpenBoxes::Scope::~Scope() {
  // Found by id rather than position, so scopes may end in any order.
  std::erase_if(Boxes(), [this](const OpenBox& box) { return box.id == id_; });
}

std::size_t OpenBoxes::Depth() { return Boxes().size(); }

void OpenBoxes::CloseAbove(std::size_t depth) {
  // Copied first: closing a box may end its scope.
  std::vector<OpenBox> closing;
  if (Boxes().size() > depth) {
    closing.assign(Boxes().begin() + static_cast<std::ptrdiff_t>(depth), Boxes().end());
  }
  std::reverse(closing.begin(), closing.end());
  for (OpenBox& box : closing) {
    if (box.close) box.close();
  }
}

}  // namespace kit::detail
