#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/fake_shell.hpp"

namespace quorvane::hub_testing {

// A shell whose window calls, made off the main thread, wait for the main
// thread to run them, as a real toolkit's would. Calls that must never wait
// (geometry, monitors, emits) stay direct. A marshalled call that the main
// thread does not take up within `deadline` is recorded as a deadlock.
class MarshallingShell : public testing::FakeShell {
 public:
  std::atomic<bool> deadlocked{false};
  std::atomic<int> marshalled{0};
  std::chrono::milliseconds deadline{std::chrono::seconds(30)};

  // Each marshalled call owns copies of its arguments: after a detected
  // deadlock the main thread may still run it later.
  platform::ShellResult show(std::string_view l) override {
    return on_main([this, l = std::string(l)] { return FakeShell::show(l); });
  }
  platform::ShellResult set_focus(std::string_view l) override {
    return on_main([this, l = std::string(l)] { return FakeShell::set_focus(l); });
  }
  platform::ShellResult unminimize(std::string_view l) override {
    return on_main([this, l = std::string(l)] { return FakeShell::unminimize(l); });
  }
  platform::ShellResult maximize(std::string_view l) override {
    return on_main([this, l = std::string(l)] { return FakeShell::maximize(l); });
  }
  platform::ShellResult set_size(std::string_view l, double w, double h) override {
    return on_main([this, l = std::string(l), w, h] { return FakeShell::set_size(l, w, h); });
  }
  platform::ShellResult set_position(std::string_view l, std::int32_t x, std::int32_t y) override {
    return on_main([this, l = std::string(l), x, y] { return FakeShell::set_position(l, x, y); });
  }
  bool has_window(std::string_view l) const override {
    return on_main([this, l = std::string(l)] { return FakeShell::has_window(l); });
  }
  std::vector<std::string> window_labels() const override {
    return on_main([this] { return FakeShell::window_labels(); });
  }
  std::optional<std::string> focused_window() const override {
    return on_main([this] { return FakeShell::focused_window(); });
  }

 private:
  template <class F>
  auto on_main(F&& call) const -> std::invoke_result_t<F> {
    if (on_main_thread()) return call();
    auto* self = const_cast<MarshallingShell*>(this);
    ++self->marshalled;
    auto job = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::forward<F>(call));
    auto future = job->get_future();
    self->post_to_main([job] { (*job)(); });
    if (future.wait_for(deadline) == std::future_status::ready) return future.get();
    self->deadlocked = true;
    return {};
  }
};

}  // namespace quorvane::hub_testing
