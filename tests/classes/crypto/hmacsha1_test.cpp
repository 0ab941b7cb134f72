/*
 * Checks the Sha1 and HMAC-SHA1 helpers against fixed digests. Hex turns a raw digest into
 * lowercase hex for comparison, and HmacSha1Digest is checked on the RFC 2202 vectors. HmacSha1 is
 * checked for its Base64 text, and for returning an empty string when the key is shorter than 20
 * bytes.
 */
#include "classes/crypto/hmacsha1.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace velmora {
namespace {

// Each byte becomes two lowercase hex digits; the 3-byte buffer holds both digits plus the
// terminator snprintf writes, so a 20-byte digest gives 40 characters.
std::string Hex(const Sha1Digest& digest) {
  std::string text;
  char pair[3];
  for (unsigned char b : digest) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    text += pair;
  }
  return text;
}

TEST(Sha1, MatchesKnownDigests) {
  EXPECT_EQ(Hex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Hex(Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// The test cases of RFC 2202, section 3.
TEST(HmacSha1Digest, MatchesRfc2202) {
  std::string counting;
  // Builds the 25-byte key of the bytes 1, 2 and so on up to 25 in order, as the fourth case
  // needs.
  for (char b = 1; b <= 25; ++b) counting.push_back(b);
  const struct {
    std::string key;
    std::string message;
    const char* digest;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {counting, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(HmacSha1Digest(c.key, c.message)), c.digest) << c.message;
}

TEST(HmacSha1, GivesBase64AndRefusesShortKeys) {
  // RFC 2202 case 1, b617318655057264e28bc0b6fb378c8ef146be00 in Base64.
  EXPECT_EQ(HmacSha1(std::string(20, '\x0b'), "Hi There"), "thcxhlUFcmTii8C2+zeMjvFGvgA=");
  EXPECT_EQ(HmacSha1(std::string(20, 'k'), "msg"), "IOKd6dZreAEAzMyA4jNnuyn0PCk=");
  // A 19-byte key is one short of the limit, so the result is empty rather than a digest; the
  // 4-byte key below is refused the same way.
  EXPECT_EQ(HmacSha1(std::string(19, 'k'), "msg"), "");
  EXPECT_EQ(HmacSha1("Jefe", "what do ya want for nothing?"), "");
  // A 20-byte digest in Base64 takes ceil(20 / 3) = 7 groups of 4 characters, 28 in all, even for
  // an empty message and a key longer than a block.
  EXPECT_EQ(HmacSha1(std::string(100, 'k'), "").size(), 28u);
}

}  // namespace
}  // namespace velmora
