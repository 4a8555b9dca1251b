#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <utility>

namespace quorvane {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

template <class U>
inline constexpr bool is_expected_v = false;
template <class V, class E>
inline constexpr bool is_expected_v<std::expected<V, E>> = true;
template <class U>
concept ExpectedResult = is_expected_v<std::remove_cvref_t<U>>;

// A value behind one mutex. When an exception unwinds out of a holder, the lock
// is broken for good: every later attempt fails with kPoisonedLock.
template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Runs f(T&) under the lock. f may return a plain value or a std::expected
  // with a string error; the poisoned failure joins that error channel.
  template <class F>
  auto with(F&& f) -> std::expected<std::invoke_result_t<F, T&>, std::string>
    requires(!ExpectedResult<std::invoke_result_t<F, T&>>)
  {
    std::unique_lock lock(mutex_);
    if (poisoned_) return std::unexpected(std::string(kPoisonedLock));
    Poisoner guard{poisoned_};
    if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
      f(value_);
      guard.armed = false;
      return {};
    } else {
      auto result = f(value_);
      guard.armed = false;
      return result;
    }
  }

  template <class F>
  auto with(F&& f) -> std::invoke_result_t<F, T&>
    requires(ExpectedResult<std::invoke_result_t<F, T&>>)
  {
    std::unique_lock lock(mutex_);
    if (poisoned_) return std::unexpected(std::string(kPoisonedLock));
    Poisoner guard{poisoned_};
    auto result = f(value_);
    guard.armed = false;
    return result;
  }

  bool poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  struct Poisoner {
    bool& poisoned;
    bool armed = true;
    ~Poisoner() {
      if (armed) poisoned = true;
    }
  };

  mutable std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace quorvane
