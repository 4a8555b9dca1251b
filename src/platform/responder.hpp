#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvane::platform {

using Json = nlohmann::json;

// The one answer of an invocation: a JSON value or a failure message.
struct Answer {
  bool ok = true;
  Json value;         // when ok
  std::string error;  // when not ok
  // When ok and set: the value as JSON text, written in its records' key order.
  std::optional<std::string> text;

  // The value as the page will see it.
  Json parsed() const { return text ? Json::parse(*text) : value; }
  // The value's JSON text as it goes to the page.
  std::string json_text() const { return text ? *text : value.dump(-1, ' ', false, Json::error_handler_t::replace); }
};

// One-shot channel back to the page's pending promise. Copies share the same
// channel; it may be answered from any thread, and only the first answer counts.
class Responder {
 public:
  using Sink = std::function<void(Answer)>;

  Responder() = default;
  explicit Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  // Returns false when an answer was already given (a programming fault the
  // caller may assert on); the second answer is dropped.
  bool resolve(Json value) const { return answer({true, std::move(value), {}, std::nullopt}); }
  // Answers JSON text that is already written (valid JSON, kept byte for byte).
  bool resolve_text(std::string json_text) const { return answer({true, nullptr, {}, std::move(json_text)}); }
  bool reject(std::string message) const { return answer({false, nullptr, std::move(message), std::nullopt}); }
  bool answered() const { return state_ && state_->done.load(); }
  explicit operator bool() const { return static_cast<bool>(state_); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> done{false};
  };
  bool answer(Answer a) const {
    if (!state_ || state_->done.exchange(true)) return false;
    state_->sink(std::move(a));
    return true;
  }
  std::shared_ptr<State> state_;
};

}  // namespace quorvane::platform
