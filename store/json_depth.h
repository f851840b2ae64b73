#pragma once
// A reply's nesting, checked before it is parsed: a parsed document is copied and destroyed by
// recursion, so an array nested a hundred thousand deep (a 200 KB body) would overflow the stack
// of the thread that holds it. No reply of the store nests more than a few levels.
#include <cstddef>
#include <string_view>

namespace store {

// Deeper than any reply of the protocol needs (4 levels), far below what a thread's stack holds on
// either system.
inline constexpr std::size_t kMaxReplyDepth = 64;

// True when no array or object in text (JSON, or anything else) lies more than limit levels deep.
// Brackets inside strings do not count. Linear, and it allocates nothing.
bool NestingWithin(std::string_view text, std::size_t limit = kMaxReplyDepth);

}  // namespace store
