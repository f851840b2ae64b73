#pragma once
// The user id: the MD5 digest of the fingerprint's bytes as 32 lower-case hexadecimal digits.
#include <string>
#include <string_view>

namespace identity {

// Empty only if the digest itself cannot be computed (the system refused MD5).
std::string MakeUserId(std::string_view fingerprint);

}  // namespace identity
