/*
 * Checks that MakeUserId turns a string into the 32 lower-case hex digits of its MD5 digest, and
 * that ParseChannelCode extracts a short code from a program name or returns no value. Both are
 * called directly on literal input, so the tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include "identity/channel.h"
#include "identity/user_id.h"

namespace identity {
namespace {

TEST(UserId, Rfc1321Vectors) {
  // The 62- and 80-byte inputs need a second 64-byte block once padding and length are added, so
  // the loop over blocks is exercised too.
  const std::pair<std::string, std::string> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, digest] : vectors) {
    EXPECT_EQ(MakeUserId(input), digest) << input;
  }
}

TEST(UserId, EveryByteCounts) {
  const std::string fingerprint = "Intel Family 6 Model 158 Stepping 10 BFEBFBFF ";
  const std::string id = MakeUserId(fingerprint);
  // A fingerprint ends in a blank when its last piece is empty, so trimming the input would give
  // different texts the same id.
  EXPECT_NE(MakeUserId(fingerprint + " "), id);
  EXPECT_NE(MakeUserId(fingerprint.substr(0, fingerprint.size() - 1)), id);
  // Bytes after a zero still count: the digest is over the length, not up to a terminator.
  EXPECT_NE(MakeUserId(std::string("a\0b", 3)), MakeUserId(std::string("a\0c", 3)));
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(id.size(), 32u);
}

TEST(ChannelCode, NamesAndCodes) {
  // A code starts after a separator and stops at the first character that is not a letter or
  // digit: "Setup_beta3.2" gives "beta3". Digits directly after the name are no code, so
  // "Setup2024" gives nothing.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Setup_a1b2", "a1b2"},
      {"Setup(qq01)", "qq01"},
      {"Game##x9-y", "x9"},
      {"My Setup_ch7", "ch7"},
      {"Setup_beta3.2", "beta3"},
      {"Setup.ab", "ab"},
      {"Setup", std::nullopt},
      {"_abc", std::nullopt},
      {"Setup^x_ab", std::nullopt},
      {"Setup_-ab", std::nullopt},
      {"Setup_", std::nullopt},
      {"Setup__ab", "ab"},
      {"Setup(ab)", "ab"},
      {"Setup_ab-cd", "ab"},
      {"Setup_ab cd", "ab"},
      {"Setup2024", std::nullopt},
      {"Setup_^ab", std::nullopt},
      {"Setup$!@#ab", "ab"},
      {"\xE6\xB8\xB8\xE6\x88\x8F_cn1", "cn1"},  // non-ASCII bytes belong to the prefix
      {"Setup_\xE6\xB8\xB8", std::nullopt},
      {"", std::nullopt},
      {std::string("Setup\0_ab", 9), std::nullopt},  // the name ends at a zero byte
  };
  for (const auto& [name, code] : cases) {
    EXPECT_EQ(ParseChannelCode(name), code) << name;
  }
}

TEST(ChannelCode, OverLongRunKeepsFirst63Characters) {
  const std::string code63(63, 'a');
  EXPECT_EQ(ParseChannelCode("Setup_" + code63), code63);
  // The run here is 66 characters long; the surplus "bcd" is dropped and the name is still
  // accepted.
  EXPECT_EQ(ParseChannelCode("Setup_" + code63 + "bcd.x"), code63);
}

}  // namespace
}  // namespace identity
