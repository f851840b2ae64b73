#pragma once
// The case pairs that file-name comparison folds beyond ASCII (generated table, see
// tools/unicode/make_name_fold_table.py).
#include <array>
#include <cstdint>

namespace download {

struct FoldPair {
  char16_t from;
  char16_t to;
};

// Sorted by `from`: every BMP character above ASCII whose uppercase is one other BMP character.
extern const std::array<FoldPair, 1137> kNameFoldPairs;

}  // namespace download
