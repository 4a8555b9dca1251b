/*
 * Computes SHA-256 through OpenSSL's EVP calls and prints it as hexadecimal text. Construction
 * starts the digest, update feeds it and hex finishes it. One flag links the steps: a failed start
 * or update clears it, later updates then do nothing, and hex throws.
 */
#include "platform/sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace quorvane::platform {

struct Sha256::Context {
  // Must stay declared before ok, whose initialiser uses it.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
  bool ok = md && EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) == 1;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

// May run on a helper thread: a failure is remembered and reported by hex().
void Sha256::update(std::string_view bytes) {
  if (context_->ok) context_->ok = EVP_DigestUpdate(context_->md.get(), bytes.data(), bytes.size()) == 1;
}

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!context_->ok || EVP_DigestFinal_ex(context_->md.get(), digest, &length) != 1)
    throw std::runtime_error("SHA-256 is unavailable");  // a broken libcrypto, not an input fault
  // The digest is finished, so a second hex() throws and further updates are ignored.
  context_->ok = false;
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(2 * length, '0');
  for (unsigned int i = 0; i < length; ++i) {
    // The high half comes first: byte 0xaf becomes "af".
    out[2 * i] = digits[digest[i] >> 4];
    out[2 * i + 1] = digits[digest[i] & 0xf];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.hex();
}

}  // namespace quorvane::platform
