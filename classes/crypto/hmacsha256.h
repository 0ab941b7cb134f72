// HMAC-SHA-256 (RFC 2104 over SHA-256) through the system's cryptography library, for
// telling whether a file was written by this user's copy of the engine.
//
// The message may be fed in pieces, so that a caller can hash a file with a part of it
// taken as zeros without copying it. Keys are secrets: callers must not log them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

using Sha256Digest = std::array<uint8_t, 32>;

class CHmacSha256 {
 public:
  // Starts a signature under `key`.
  explicit CHmacSha256(const std::string& key);
  ~CHmacSha256();
  CHmacSha256(const CHmacSha256&) = delete;
  CHmacSha256& operator=(const CHmacSha256&) = delete;

  // False when the library could not set up the signature; nothing it gives is then a
  // signature of anything.
  bool IsReady() const { return ready_; }
  // Adds the bytes that follow those added so far.
  void Add(const void* data, size_t size);
  // Adds `count` zero bytes.
  void AddZeros(size_t count);
  // The signature of everything added; the object is spent afterwards. All zeros when
  // the object is not ready.
  Sha256Digest Finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  bool ready_ = false;
};

// True when the two digests are equal, compared in a time that does not depend on where
// they differ.
bool SameDigest(const Sha256Digest& a, const uint8_t* b);

// The SHA-256 digest of `size` bytes (all zeros when the library cannot make it).
Sha256Digest Sha256Of(const void* data, size_t size);

// Fills `out` with bytes from the system's cryptographically secure random source.
// True on failure.
bool FillWithSecureRandom(void* out, size_t size);

}  // namespace velmora
