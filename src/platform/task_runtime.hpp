#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace quorvane::platform {

// Tasks plus a separate blocking pool. A task does quick work and hands long
// waits (files, dialogs, spelling) to the blocking pool with blocking().
class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t task_threads = 4, std::size_t blocking_threads = 16);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> job);

  // Runs a job on the blocking pool and waits for its result (or exception).
  template <class F>
  auto blocking(F&& job) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    auto packaged = std::make_shared<std::packaged_task<R()>>(std::forward<F>(job));
    auto future = packaged->get_future();
    spawn_blocking([packaged] { (*packaged)(); });
    return future.get();
  }

  // Waits for every queued task and job to finish; used at shutdown and in tests.
  void join();

 private:
  struct Pools;
  std::unique_ptr<Pools> pools_;
};

}  // namespace quorvane::platform
