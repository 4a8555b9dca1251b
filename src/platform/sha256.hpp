#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quorvane::platform {

// SHA-256 fed in pieces; hex() gives the digest as 64 lowercase hexadecimal
// characters and ends the digest.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::string_view bytes);
  std::string hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

std::string sha256_hex(std::string_view bytes);

}  // namespace quorvane::platform
