/*
 * Wraps OpenSSL's EVP_MAC HMAC so that a message can be signed in pieces, beside helpers for a
 * plain SHA-256 digest, a constant-time digest comparison and secure random bytes. The constructor
 * keys a context, which Context owns and frees, with SHA-256 as the digest. ready_ records
 * success, and once it is false Add does nothing and Finish gives all zeros.
 */
#include "classes/crypto/hmacsha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace velmora {
namespace {

// The algorithm is looked up once: the lookup costs more than signing a small file.
EVP_MAC* HmacAlgorithm() {
  static EVP_MAC* const algorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  return algorithm;
}

}  // namespace

struct CHmacSha256::Context {
  EVP_MAC_CTX* mac = nullptr;
  ~Context() { EVP_MAC_CTX_free(mac); }
};

CHmacSha256::CHmacSha256(const std::string& key) : context_(std::make_unique<Context>()) {
  EVP_MAC* algorithm = HmacAlgorithm();
  if (!algorithm || !(context_->mac = EVP_MAC_CTX_new(algorithm))) return;
  // The array is writable because the parameter takes a non-const pointer; the length 0 lets
  // OpenSSL measure the string.
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                               OSSL_PARAM_construct_end()};
  ready_ = EVP_MAC_init(context_->mac, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                        params) == 1;
}

CHmacSha256::~CHmacSha256() = default;

void CHmacSha256::Add(const void* data, size_t size) {
  // A failed update leaves the object not ready for good, so Finish then gives zeros rather than a
  // signature of part of the message.
  if (ready_ && size != 0)
    ready_ = EVP_MAC_update(context_->mac, static_cast<const unsigned char*>(data), size) == 1;
}

void CHmacSha256::AddZeros(size_t count) {
  static const uint8_t kZeros[64] = {};
  while (count > 0) {
    // Zeros go in pieces of at most 64: a count of 150 becomes 64, 64 and 22.
    const size_t piece = count < sizeof kZeros ? count : sizeof kZeros;
    Add(kZeros, piece);
    count -= piece;
  }
}

Sha256Digest CHmacSha256::Finish() {
  Sha256Digest digest{};
  size_t length = 0;
  if (!ready_ || EVP_MAC_final(context_->mac, digest.data(), &length, digest.size()) != 1 ||
      length != digest.size())
    digest.fill(0);
  // The context is finished after this call, so further Add calls are ignored and a second Finish
  // gives zeros.
  ready_ = false;
  return digest;
}

bool SameDigest(const Sha256Digest& a, const uint8_t* b) {
  return CRYPTO_memcmp(a.data(), b, a.size()) == 0;
}

Sha256Digest Sha256Of(const void* data, size_t size) {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != digest.size())
    digest.fill(0);
  return digest;
}

bool FillWithSecureRandom(void* out, size_t size) {
  return RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(size)) != 1;
}

}  // namespace velmora
