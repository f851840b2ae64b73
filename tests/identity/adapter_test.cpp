/*
 * Checks how a network adapter address is scored and which one is picked. A score of 0 is best,
 * and lower scores mark less wanted addresses, down to -3, which is never picked. The picker reads
 * the SNMP list first and asks NetBIOS only when SNMP gave no address scoring 0. A fake supplies
 * both lists and counts the NetBIOS requests.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "identity/adapter.h"

namespace identity {
namespace {

using testing::FakeAdapters;

constexpr MacAddress kPhysical = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
constexpr MacAddress kPhysical2 = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F};
constexpr MacAddress kVmwareHost = {0x00, 0x50, 0x56, 0xC0, 0x00, 0x08};
constexpr MacAddress kZero = {};
constexpr MacAddress kOnesPrefix = {0x00, 0xFF, 0x12, 0x34, 0x56, 0x78};

TEST(AdapterScore, TableOrder) {
  struct Case {
    MacAddress address;
    int score;
  };
  // The second and third rows differ only in the fifth byte, yet score -2 and 0, so the first four
  // bytes do not decide alone. The ending 52-41-53 gives -2 with either beginning.
  const Case cases[] = {
      {kVmwareHost, -2},
      {{0x44, 0x45, 0x53, 0x54, 0x00, 0x01}, -2},
      {{0x44, 0x45, 0x53, 0x54, 0x01, 0x01}, 0},
      {{0x12, 0x34, 0x56, 0x52, 0x41, 0x53}, -2},
      {{0x00, 0xFF, 0x00, 0x52, 0x41, 0x53}, -2},  // RAS is tested before 00-FF
      {kZero, -3},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -3},
      {kOnesPrefix, -1},
      {kPhysical, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScoreAddress(c.address), c.score);
  }
}

TEST(AdapterPick, PreferenceAndFallThrough) {
  struct Case {
    const char* what;
    // No value means the lookup failed; an empty list means it answered without addresses. Both
    // lead on to NetBIOS.
    std::optional<std::vector<MacAddress>> snmp;
    std::optional<std::vector<MacAddress>> netbios;
    std::optional<MacAddress> expected;
    int netbiosAsked;
  };
  // For example, 00-FF from SNMP scores -1, so NetBIOS is asked: its -2 address loses to it, while
  // a physical one at 0 replaces it.
  const Case cases[] = {
      {"only a virtual host adapter", std::vector{kVmwareHost}, std::nullopt, kVmwareHost, 1},
      {"physical after virtual", std::vector{kVmwareHost, kPhysical}, std::nullopt, kPhysical, 0},
      {"two physical: first, NetBIOS not asked", std::vector{kPhysical, kPhysical2},
       std::vector{kPhysical2}, kPhysical, 0},
      {"SNMP virtual, NetBIOS physical", std::vector{kVmwareHost}, std::vector{kPhysical},
       kPhysical, 1},
      {"SNMP fails, NetBIOS answers", std::nullopt, std::vector{kPhysical2}, kPhysical2, 1},
      {"all-zero never used", std::vector<MacAddress>{}, std::vector{kZero}, std::nullopt, 1},
      {"00-FF only without a better one", std::vector{kOnesPrefix}, std::vector{kVmwareHost},
       kOnesPrefix, 1},
      {"00-FF loses to a later physical", std::vector{kOnesPrefix}, std::vector{kPhysical},
       kPhysical, 1},
      {"equal scores: first met", std::vector{kVmwareHost}, std::vector{kVmwareHost, kPhysical},
       kPhysical, 1},
      {"nothing anywhere", std::nullopt, std::nullopt, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    // A new fake for each row keeps the request count from adding up across rows.
    FakeAdapters adapters;
    adapters.snmp = c.snmp;
    adapters.netbios = c.netbios;
    const auto choice = PickAdapterAddress(&adapters);
    // Stops the test on a mismatch, which also makes it certain that expected holds a value when
    // it is read below.
    ASSERT_EQ(choice.has_value(), c.expected.has_value()) << c.what;
    if (choice) {
      EXPECT_EQ(choice->address, *c.expected) << c.what;
    }
    EXPECT_EQ(adapters.netbiosAsked, c.netbiosAsked) << c.what;
  }
}

TEST(AdapterPick, FirstOfEqualVirtualAddressesWins) {
  const MacAddress otherHost = {0x00, 0x50, 0x56, 0xC0, 0x00, 0x01};
  FakeAdapters adapters;
  adapters.snmp = std::vector{kVmwareHost, otherHost};
  // The second address is offered by both lists, yet the first one met is kept: a later address
  // must score higher to replace it.
  adapters.netbios = std::vector{otherHost};
  const auto choice = PickAdapterAddress(&adapters);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->address, kVmwareHost);
  EXPECT_EQ(choice->list, "snmp");
}

}  // namespace
}  // namespace identity
