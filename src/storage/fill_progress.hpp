#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <system_error>

namespace quorvane {

// How much of a buffer one thread has filled, followed by other threads that
// work on each new part as it arrives.
class FillProgress {
 public:
  void publish(std::size_t filled) { set(filled); }
  void finish(std::size_t filled) { set(filled | done_bit); }

  std::size_t filled() const { return static_cast<std::size_t>(state_.load(std::memory_order_acquire) & ~done_bit); }

  // Calls work(from, to, done) for each newly filled range, until done.
  template <class F>
  void follow(F&& work) const {
    std::size_t seen = 0;
    for (;;) {
      const std::uint64_t state = state_.load(std::memory_order_acquire);
      const auto filled = static_cast<std::size_t>(state & ~done_bit);
      const bool done = (state & done_bit) != 0;
      if (filled != seen || done) {
        work(seen, filled, done);
        seen = filled;
        if (done) return;
      }
      state_.wait(state, std::memory_order_acquire);
    }
  }

 private:
  static constexpr std::uint64_t done_bit = std::uint64_t{1} << 63;

  void set(std::uint64_t state) {
    state_.store(state, std::memory_order_release);
    state_.notify_all();
  }

  mutable std::atomic<std::uint64_t> state_{0};
};

// Runs `work` on a helper thread when `parallel` and a thread can be had;
// otherwise on the thread that asks for the result, when it asks.
template <class F>
auto run_beside(bool parallel, F work) {
  if (parallel) {
    try {
      return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
    }
  }
  return std::async(std::launch::deferred, work);
}

}  // namespace quorvane
