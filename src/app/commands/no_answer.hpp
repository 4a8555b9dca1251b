#pragma once

#include <expected>
#include <string>
#include <utility>
#include <variant>

namespace quorvane {

// The work of a command that answers null on success.
using NoAnswer = std::monostate;
using Done = std::expected<NoAnswer, std::string>;

inline Done no_answer(std::expected<void, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return NoAnswer{};
}

}  // namespace quorvane
