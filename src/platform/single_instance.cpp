/*
 * Lets one process hold a file lock and listen on a socket, while later launches pass their
 * arguments to it. acquire() settles the role and primary() reports it; after that the holder
 * calls listen() and the others hand_over(). A message travels as one JSON line, is parsed on the
 * listener thread and reaches the callback on the shell's main thread. The lock, not the presence
 * of either file, decides who runs, and the system drops it when its holder exits.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/unicode_text.hpp"
#include "platform/files.hpp"

namespace quorvane::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Tested after each chunk of up to 4096 bytes, so an accepted line may pass it by less than one
// chunk.
constexpr std::size_t kMaxMessageBytes = 16 * 1024 * 1024;
constexpr auto kRetryPause = std::chrono::milliseconds(20);

// Sole owner of a descriptor, with -1 for none. Early returns in acquire() rely on it to close the
// socket and drop the lock.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Resetting to -1 makes a second call harmless.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The terminating null must fit too: with the 108 bytes Linux gives sun_path, the longest path
  // is 107.
  if (text.size() >= sizeof(address.sun_path))
    return std::unexpected("the single-instance socket path is too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Never negative, because poll() takes a negative timeout as "wait for ever".
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads up to the first line feed (excluded) or the end of the stream.
std::expected<std::string, std::string> read_line(int fd, Clock::time_point deadline) {
  std::string line;
  char buffer[4096];
  while (true) {
    pollfd entry{fd, POLLIN, 0};
    // The deadline covers the whole line, so a sender that trickles bytes gains no extra time.
    int ready = ::poll(&entry, 1, remaining_ms(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (ready == 0) return std::unexpected(std::string("no answer within the time limit"));
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    // An end without a line feed still returns what came, perhaps nothing; the callers refuse text
    // that doesn't fit.
    if (got == 0) return line;
    std::string_view chunk(buffer, static_cast<std::size_t>(got));
    if (auto end = chunk.find('\n'); end != std::string_view::npos) {
      // Bytes after the line feed are dropped, as each side sends one line per connection.
      line.append(chunk.substr(0, end));
      return line;
    }
    line.append(chunk);
    if (line.size() > kMaxMessageBytes) return std::unexpected(std::string("the message is too large"));
  }
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, a peer that has gone would raise SIGPIPE, which by default ends the
    // process; now it is an ordinary error.
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    // send() may take only part of the bytes, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

// A path is any bytes: one that is no UTF-8 text travels as its byte values,
// so that the running process opens, or refuses, the file it names.
Json path_value(const std::string& path) {
  // dump() throws on text that isn't UTF-8, so the bytes "a" and 0xFF travel as [97,255].
  if (is_valid_utf8(path)) return path;
  Json bytes = Json::array();
  // Through plain char, 0xFF could become -1, which path_from() refuses.
  for (unsigned char c : path) bytes.push_back(c);
  return bytes;
}

std::optional<std::string> path_from(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_array()) return std::nullopt;
  std::string path;
  for (const auto& byte : value) {
    if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 0xFF) return std::nullopt;
    path.push_back(static_cast<char>(byte.get<std::uint64_t>()));
  }
  return path;
}

std::optional<HandOver> parse_message(const std::string& line) {
  // With exceptions off, bad JSON comes back as a discarded value.
  auto value = Json::parse(line, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  auto args = value.find("args");
  auto cwd = value.find("cwd");
  if (args == value.end() || !args->is_array() || cwd == value.end()) return std::nullopt;
  HandOver message;
  for (const auto& item : *args) {
    auto argument = path_from(item);
    // One bad argument refuses the whole message; leaving it out would shift those after it.
    if (!argument) return std::nullopt;
    message.arguments.push_back(std::move(*argument));
  }
  auto folder = path_from(*cwd);
  if (!folder) return std::nullopt;
  message.working_folder = std::move(*folder);
  return message;
}

}  // namespace

// Both roles return an instance, so success alone doesn't mean that this process is the one to
// run.
std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::acquire(
    const std::filesystem::path& folder, const std::string& name, Options options) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(os_error_text(error.value()));

  std::filesystem::path lock_path = folder / (name + ".lock");
  std::unique_ptr<SingleInstance> instance(new SingleInstance(folder / (name + ".sock"), options));
  // Checked before locking, so a path that is too long fails alike in either role.
  auto address = socket_address(instance->socket_path_);
  if (!address) return std::unexpected(std::move(address.error()));

  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) return std::unexpected(os_error_text(errno));
  int locked = 0;
  do {
    // LOCK_NB makes a held lock return at once instead of blocking the launch.
    locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    if (errno == EWOULDBLOCK) return instance;  // another process runs: this launch hands over
    return std::unexpected(os_error_text(errno));
  }

  // Holding the lock, any socket file left behind is stale.
  ::unlink(instance->socket_path_.c_str());
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return std::unexpected(os_error_text(errno));
  // bind() creates the socket file and fails if one exists, hence the unlink above, which only the
  // lock holder may do.
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0)
    return std::unexpected(os_error_text(errno));
  if (::listen(listener.get(), 16) != 0) return std::unexpected(os_error_text(errno));
  // Handed over only once the socket listens, so primary() is never true for a half-made instance.
  instance->lock_fd_ = lock.release();
  instance->listen_fd_ = listener.release();
  return instance;
}

SingleInstance::~SingleInstance() {
  if (listener_.joinable()) {
    char wake = 1;
    (void)::write(wake_write_, &wake, 1);
    // The thread must end before the descriptors it polls are closed. A client being read at that
    // moment can delay this by up to the timeout.
    listener_.join();
  }
  close_fd(wake_read_);
  close_fd(wake_write_);
  if (listen_fd_ >= 0) {
    // Still under the lock, so the file is ours to remove.
    ::unlink(socket_path_.c_str());
    close_fd(listen_fd_);
  }
  // Released last: with the lock gone earlier, a new process could bind its socket and have the
  // unlink above remove it.
  close_fd(lock_fd_);
}

std::expected<void, std::string> SingleInstance::hand_over(const HandOver& message) {
  if (primary()) return std::unexpected(std::string("this process is the running instance"));
  auto address = socket_address(socket_path_);
  if (!address) return std::unexpected(std::move(address.error()));
  Json args = Json::array();
  for (const auto& argument : message.arguments) args.push_back(path_value(argument));
  Json body = {{"args", std::move(args)}, {"cwd", path_value(message.working_folder)}};
  // dump() escapes line feeds inside strings, so the one added here is the only one in the
  // message.
  std::string line = body.dump() + "\n";

  // One deadline for both the connection attempts and the wait for the answer.
  auto deadline = Clock::now() + options_.timeout;
  // The running process may hold the lock a moment before its socket listens.
  std::optional<Fd> connection;
  while (true) {
    Fd attempt(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (attempt.get() < 0) return std::unexpected(os_error_text(errno));
    if (::connect(attempt.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) == 0) {
      connection.emplace(std::move(attempt));
      break;
    }
    // Saved at once, as later calls may change errno.
    int failure = errno;
    // ENOENT means the socket file isn't there yet, ECONNREFUSED that nobody listens on it. These
    // and the two passing failures are retried; others end the attempt.
    if (failure != ENOENT && failure != ECONNREFUSED && failure != EAGAIN && failure != EINTR)
      return std::unexpected(os_error_text(failure));
    // Gives up when the pause would reach the deadline: with 15 ms left, a 20 ms pause isn't
    // begun.
    if (Clock::now() + kRetryPause >= deadline) return std::unexpected(os_error_text(failure));
    std::this_thread::sleep_for(kRetryPause);
  }

  if (auto sent = write_all(connection->get(), line); !sent) return sent;
  auto answer = read_line(connection->get(), deadline);
  if (!answer) return std::unexpected(std::move(answer.error()));
  // A peer that closes without a word gives an empty answer, which counts as a refusal.
  if (*answer != "ok") return std::unexpected(std::string("the running instance refused the hand-over"));
  return {};
}

std::expected<void, std::string> SingleInstance::listen(Shell& shell, std::function<void(HandOver)> on_main) {
  if (!primary()) return std::unexpected(std::string("this process is not the running instance"));
  if (listener_.joinable()) return std::unexpected(std::string("already listening"));
  int pipe_fds[2];
  // The listener polls without a timeout, so the destructor needs this pipe to wake it.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
  // The shell is held by reference and must outlive the thread, which the destructor joins.
  listener_ = std::thread([this, &shell, on_main = std::move(on_main)] {
    // Nothing may escape this thread; a failure only ends the listening.
    try {
      serve(shell, on_main);
    } catch (...) {
    }
  });
  return {};
}

// Runs on the listener thread; it never touches a window, it only posts.
void SingleInstance::serve(Shell& shell, const std::function<void(HandOver)>& on_main) {
  while (true) {
    pollfd entries[2] = {{listen_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    int ready = ::poll(entries, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the socket, so a shutdown goes ahead of waiting connections.
    if (entries[1].revents != 0) return;
    if ((entries[0].revents & POLLIN) == 0) continue;
    Fd client(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) continue;
    // Clients are served one after another, and the timeout bounds how long a silent one is read.
    auto line = read_line(client.get(), Clock::now() + options_.timeout);
    std::optional<HandOver> message = line ? parse_message(*line) : std::nullopt;
    if (!message) {
      (void)write_all(client.get(), "error\n");
      continue;
    }
    // The callback is copied into the task, which may run after this thread has ended. The "ok"
    // that follows confirms the posting, not that on_main has run.
    shell.post_to_main([on_main, message = std::move(*message)]() mutable { on_main(std::move(message)); });
    (void)write_all(client.get(), "ok\n");
  }
}

std::filesystem::path single_instance_folder(const std::filesystem::path& fallback) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A variable set to an empty string counts as unset.
  if (runtime && *runtime) return runtime;
  return fallback;
}

}  // namespace quorvane::platform
