/*
 * Scores candidate network addresses and keeps the best across two lists, asking for the second
 * list only while nothing has scored 0. One Selection is carried through both lists, so a weaker
 * address from the first stands until a strictly better one replaces it. The name of the list
 * travels with the address it supplied.
 */
#include "identity/adapter.h"

#include <algorithm>

namespace identity {
namespace {

constexpr int kWorstScore = -3;

bool StartsWith(const MacAddress& address, std::initializer_list<std::uint8_t> prefix) {
  return std::equal(prefix.begin(), prefix.end(), address.begin());
}

struct Selection {
  int best = kWorstScore;
  MacAddress chosen{};
  std::string_view list;
};

void Consider(const std::vector<MacAddress>& candidates, std::string_view list,
              Selection& selection) {
  for (const auto& candidate : candidates) {
    // 0 is the highest score there is, so no later candidate could win.
    if (selection.best >= 0) {
      return;
    }
    const int score = ScoreAddress(candidate);
    // Strictly greater, so the first of equals stays, and an address scoring -3 can never replace
    // the starting value.
    if (score > selection.best) {
      selection.best = score;
      selection.chosen = candidate;
      selection.list = list;
    }
  }
}

}  // namespace

int ScoreAddress(const MacAddress& a) {
  if (StartsWith(a, {0x00, 0x50, 0x56, 0xC0, 0x00})) return -2;
  if (StartsWith(a, {0x44, 0x45, 0x53, 0x54, 0x00})) return -2;
  if (a[3] == 0x52 && a[4] == 0x41 && a[5] == 0x53) return -2;
  if (std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0x00; })) return -3;
  if (std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0xFF; })) return -3;
  if (StartsWith(a, {0x00, 0xFF})) return -1;
  return 0;
}

std::optional<AdapterChoice> PickAdapterAddress(const AdapterSource* source) {
  if (source == nullptr) {
    return std::nullopt;
  }
  Selection selection;
  if (const auto snmp = source->SnmpAddresses()) {
    Consider(*snmp, source->SnmpName(), selection);
  }
  if (selection.best < 0) {
    if (const auto netbios = source->NetbiosAddresses()) {
      Consider(*netbios, source->NetbiosName(), selection);
    }
  }
  if (selection.best == kWorstScore) {
    return std::nullopt;
  }
  return AdapterChoice{selection.chosen, selection.list};
}

}  // namespace identity
