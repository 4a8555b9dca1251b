/*
 * Keeps tasks and blocking jobs on separate asio pools, so that long waits don't use up the task
 * threads.
 */
#include "platform/task_runtime.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace quorvane::platform {

struct TaskRuntime::Pools {
  Pools(std::size_t tasks, std::size_t blocking) : task_pool(tasks), blocking_pool(blocking) {}
  asio::thread_pool task_pool;
  asio::thread_pool blocking_pool;
};

TaskRuntime::TaskRuntime(std::size_t task_threads, std::size_t blocking_threads)
    : pools_(std::make_unique<Pools>(task_threads, blocking_threads)) {}

TaskRuntime::~TaskRuntime() { join(); }

void TaskRuntime::spawn(std::function<void()> task) { asio::post(pools_->task_pool, std::move(task)); }

void TaskRuntime::spawn_blocking(std::function<void()> job) { asio::post(pools_->blocking_pool, std::move(job)); }

void TaskRuntime::join() {
  // The task pool goes first: a task still running may post a blocking job or wait for one, so the
  // blocking pool has to outlast it.
  pools_->task_pool.join();
  pools_->blocking_pool.join();
}

}  // namespace quorvane::platform
