#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/digest.h"

namespace {

std::string Hex(const platform::Md5Digest& digest) {
  std::string text;
  char pair[3];
  for (const auto byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// The test suite of RFC 1321 and the check value of the CRC-32 polynomial: whatever library
// a system computes them with, the results must be these.
TEST(Digest, Md5MatchesTheRfcTestSuite) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
  };
  for (const auto& c : cases) {
    const auto digest = platform::Md5(c.input);
    ASSERT_TRUE(digest.has_value()) << c.input;
    EXPECT_EQ(Hex(*digest), c.digest) << c.input;
  }
}

TEST(Digest, Crc32MatchesTheCheckValue) {
  EXPECT_EQ(platform::Crc32(""), 0u);
  EXPECT_EQ(platform::Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(platform::Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

}  // namespace
