/*
 * Computes SHA-1 and HMAC-SHA1 with Boost's SHA-1 hasher, wrapped so that its digest comes out as
 * 20 bytes. Sign fits the key into one 64-byte block, hashes the inner pad and then the message,
 * then hashes the outer pad and the inner digest. The message goes through AddInParts so that a
 * progress callback can stop the work between megabyte parts. HmacSha1Digest signs with any key
 * length and no progress, while HmacSha1 refuses short keys and returns Base64.
 */
#include "classes/crypto/hmacsha1.h"

#include <algorithm>

#include <boost/uuid/detail/sha1.hpp>

#include "classes/string/base64.h"

namespace velmora {
namespace {

constexpr size_t kBlockSize = 64;
constexpr size_t kMinimumKeySize = 20;

class Sha1Hasher {
 public:
  void Add(const void* bytes, size_t count) { hasher_.process_bytes(bytes, count); }
  Sha1Digest Finish() {
    // This Boost gives the digest as five 32-bit words; the standard byte order is
    // each word big-endian.
    boost::uuids::detail::sha1::digest_type words;
    hasher_.get_digest(words);
    Sha1Digest digest;
    for (size_t i = 0; i < 5; ++i) {
      // Each word gives its bytes highest first: the word 0x01020304 becomes the bytes 01 02 03
      // 04.
      for (size_t b = 0; b < 4; ++b) digest[i * 4 + b] = static_cast<unsigned char>(words[i] >> (24 - 8 * b));
    }
    return digest;
  }

 private:
  boost::uuids::detail::sha1 hasher_;
};

}  // namespace

Sha1Digest Sha1(const std::string& bytes) {
  Sha1Hasher hasher;
  hasher.Add(bytes.data(), bytes.size());
  return hasher.Finish();
}

namespace {

// The message a megabyte at a time, each part told to `progress` first: false when it
// ended the hashing.
constexpr size_t kProgressPart = size_t{1} << 20;

bool AddInParts(Sha1Hasher& hasher, const std::string& message, const HashProgress& progress) {
  for (size_t at = 0; at < message.size(); at += kProgressPart) {
    // Only the last part may be short: a 2.5 MiB message gives parts of 1, 1 and 0.5 MiB, and an
    // empty message never calls progress.
    const size_t part = std::min(kProgressPart, message.size() - at);
    if (progress && !progress(part)) return false;
    hasher.Add(message.data() + at, part);
  }
  return true;
}

// The signature, or nothing when `progress` ended the hashing.
bool Sign(const std::string& key, const std::string& message, const HashProgress& progress,
          Sha1Digest& digest) {
  unsigned char block[kBlockSize] = {};
  // A key longer than the block is replaced by its 20-byte SHA-1; any shorter key is zero-padded,
  // because block starts all zeros.
  if (key.size() > kBlockSize) {
    Sha1Digest hashedKey = Sha1(key);
    std::copy(hashedKey.begin(), hashedKey.end(), block);
  } else {
    std::copy(key.begin(), key.end(), block);
  }

  unsigned char pad[kBlockSize];
  for (size_t i = 0; i < kBlockSize; ++i) pad[i] = block[i] ^ 0x36;
  Sha1Hasher inner;
  inner.Add(pad, kBlockSize);
  if (!AddInParts(inner, message, progress)) return false;
  Sha1Digest innerDigest = inner.Finish();

  for (size_t i = 0; i < kBlockSize; ++i) pad[i] = block[i] ^ 0x5C;
  Sha1Hasher outer;
  outer.Add(pad, kBlockSize);
  outer.Add(innerDigest.data(), innerDigest.size());
  digest = outer.Finish();
  return true;
}

}  // namespace

Sha1Digest HmacSha1Digest(const std::string& key, const std::string& message) {
  Sha1Digest digest{};
  // With no progress Sign cannot stop, so its result needs no check.
  Sign(key, message, nullptr, digest);
  return digest;
}

std::string HmacSha1(const std::string& key, const std::string& message, const HashProgress& progress) {
  if (key.size() < kMinimumKeySize) return std::string();
  Sha1Digest digest{};
  if (!Sign(key, message, progress, digest)) return std::string();
  return Base64Encode(digest.data(), digest.size());
}

}  // namespace velmora
