// HMAC-SHA1 (RFC 2104) for signing requests to web services.
//
// Only signing is offered; nothing here verifies signatures or keeps keys. Keys are
// secrets: callers must not log them.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

namespace velmora {

using Sha1Digest = std::array<unsigned char, 20>;

Sha1Digest Sha1(const std::string& bytes);

// Told the bytes of each part of a long message before it is hashed; false ends the
// hashing.
using HashProgress = std::function<bool(size_t bytes)>;

// The 20-byte signature of `message` under `key`, in the digest's standard byte order.
Sha1Digest HmacSha1Digest(const std::string& key, const std::string& message);

// The signature as Base64 (28 characters), or the empty text for a key shorter than
// 20 bytes: such a key is refused rather than used. The empty text too when `progress`
// ends the hashing.
std::string HmacSha1(const std::string& key, const std::string& message,
                     const HashProgress& progress = nullptr);

}  // namespace velmora
