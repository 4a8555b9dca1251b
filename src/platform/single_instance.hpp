#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.hpp"

namespace quorvane::platform {

// What a second launch hands to the running process.
struct HandOver {
  std::vector<std::string> arguments;  // the launch's own path first
  std::string working_folder;

  bool operator==(const HandOver&) const = default;
};

// One running process per user: a lock file (flock) and a Unix socket beside
// it. The holder of the lock listens; a later launch connects, sends one JSON
// line {"args", "cwd"} and waits for "ok". A lock held by a process that does
// not answer is a failure, never a reason to start a second instance.
class SingleInstance {
 public:
  struct Options {
    // Bounds a second launch's whole attempt, and the running one's read of a message.
    std::chrono::milliseconds timeout{5000};
  };

  // Takes the lock in `folder` (created when missing) or finds it held.
  static std::expected<std::unique_ptr<SingleInstance>, std::string> acquire(const std::filesystem::path& folder,
                                                                             const std::string& name,
                                                                             Options options);
  static std::expected<std::unique_ptr<SingleInstance>, std::string> acquire(const std::filesystem::path& folder,
                                                                             const std::string& name) {
    return acquire(folder, name, Options{});
  }

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process holds the lock.
  bool primary() const { return lock_fd_ >= 0 && listen_fd_ >= 0; }

  // Second launch: delivers the message and waits for the acknowledgement.
  std::expected<void, std::string> hand_over(const HandOver& message);

  // Running process: accepts hand-overs on a thread of its own and posts each
  // to the shell's main thread, where `on_main` gets it. Connections that came
  // before this call wait in the socket's queue.
  std::expected<void, std::string> listen(Shell& shell, std::function<void(HandOver)> on_main);

  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  SingleInstance(std::filesystem::path socket_path, Options options)
      : socket_path_(std::move(socket_path)), options_(options) {}
  void serve(Shell& shell, const std::function<void(HandOver)>& on_main);

  std::filesystem::path socket_path_;
  Options options_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_read_ = -1;
  int wake_write_ = -1;
  std::thread listener_;
};

// Where the lock and socket live: $XDG_RUNTIME_DIR when set, else `fallback`.
std::filesystem::path single_instance_folder(const std::filesystem::path& fallback);

}  // namespace quorvane::platform
