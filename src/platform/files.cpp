#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>
#include <utility>

namespace quorvane::platform {

namespace {

// A NUL would cut the path short at the system call and name another file.
bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::expected<void, std::string> fail_errno() { return std::unexpected(os_error_text(errno)); }

constexpr std::string_view kHiddenPrefix = ".quorvane-";
constexpr std::string_view kHiddenSuffix = ".tmp";
constexpr std::size_t kSuffixLength = 12;

std::atomic<CommitProbe> commit_probe{nullptr};

void probe(CommitStep step) {
  if (auto observe = commit_probe.load()) observe(step);
}

std::string random_suffix() {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string out(kSuffixLength, 'x');
  for (char& c : out) c = alphabet[pick(engine)];
  return out;
}

// A fresh hidden name in the folder, for which `make(name)` succeeded; `make` answers
// false with errno set, and a taken name is tried again. `notice` hears each name
// before it is tried.
template <typename Make>
std::expected<std::string, std::string> create_hidden(const std::string& dir, const HiddenNameNotice& notice,
                                                      Make make) {
  std::string prefix = dir.back() == '/' ? dir : dir + "/";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = prefix + std::string(kHiddenPrefix) + random_suffix() + std::string(kHiddenSuffix);
    if (notice) notice(path);
    if (make(path)) return path;
    if (errno != EEXIST) return std::unexpected(os_error_text(errno));
  }
  return std::unexpected(os_error_text(EEXIST));
}

void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Best effort: the rename has happened and some file systems refuse to
  // flush a folder; the saved file is there either way.
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string os_error_text(int code) {
  std::string message = std::system_category().message(code);
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
  return message + " (os error " + std::to_string(code) + ")";
}

bool same_path(std::string_view a, std::string_view b) { return a == b; }

bool is_hidden_temporary_name(std::string_view name) {
  if (name.size() != kHiddenPrefix.size() + kSuffixLength + kHiddenSuffix.size()) return false;
  if (!name.starts_with(kHiddenPrefix) || !name.ends_with(kHiddenSuffix)) return false;
  return std::ranges::all_of(name.substr(kHiddenPrefix.size(), kSuffixLength),
                             [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

void set_commit_probe(CommitProbe observer) { commit_probe.store(observer); }

std::expected<std::string, std::string> canonical_path(const std::string& path) {
  if (has_nul(path)) return std::unexpected(os_error_text(EINVAL));
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::unexpected(os_error_text(errno));
  return std::string(resolved.get());
}

std::string absolute_path(const std::string& path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

std::expected<RegularFile, std::string> RegularFile::open(const std::string& path) {
  if (has_nul(path)) return std::unexpected(os_error_text(EINVAL));
  // O_NONBLOCK so that opening a FIFO returns at once; the type check below
  // then refuses it before any read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  RegularFile file(fd, 0);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected("This is not a regular file.");
  file.size_at_open_ = static_cast<std::size_t>(info.st_size);
  return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_at_open_(other.size_at_open_) {}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::size_t, std::string> RegularFile::read(char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd_, buffer + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::expected<std::string, std::string> read_all(const std::string& path) {
  auto file = RegularFile::open(path);
  if (!file) return std::unexpected(file.error());
  std::string bytes;
  std::expected<std::size_t, std::string> got = 0;
  bytes.resize_and_overwrite(file->size_at_open(), [&](char* buffer, std::size_t size) {
    got = file->read(buffer, size);
    return got.value_or(0);
  });
  if (!got) return std::unexpected(got.error());
  if (*got == file->size_at_open()) {
    // The file may have grown since it was opened (or reports no size, like
    // /proc): read on to its end.
    char chunk[64 * 1024];
    do {
      got = file->read(chunk, sizeof chunk);
      if (!got) return std::unexpected(got.error());
      bytes.append(chunk, *got);
    } while (*got == sizeof chunk);
  }
  return bytes;
}

std::expected<std::optional<std::string>, std::string> read_at_most(const std::string& path, std::size_t limit) {
  auto file = RegularFile::open(path);
  if (!file) return std::unexpected(file.error());
  if (file->size_at_open() > limit) return std::optional<std::string>();
  std::string bytes;
  char chunk[64 * 1024];
  while (true) {
    // One byte past the limit tells a file that grew from one that fits.
    const std::size_t want = std::min(sizeof chunk, limit + 1 - bytes.size());
    auto got = file->read(chunk, want);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    bytes.append(chunk, *got);
    if (bytes.size() > limit) return std::optional<std::string>();
  }
  return std::optional<std::string>(std::move(bytes));
}

TempFile::TempFile(int fd, std::string path, std::string folder, HiddenNameNotice notice)
    : fd_(fd), path_(std::move(path)), folder_(std::move(folder)), notice_(std::move(notice)) {}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      folder_(std::move(other.folder_)),
      notice_(std::move(other.notice_)),
      committed_(std::exchange(other.committed_, true)) {}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !path_.empty()) ::unlink(path_.c_str());
}

std::expected<TempFile, std::string> TempFile::create(const std::string& folder, const std::string& keep_mode_of,
                                                      HiddenNameNotice notice) {
  if (has_nul(folder)) return std::unexpected(os_error_text(EINVAL));
  std::string dir = folder.empty() ? std::string(".") : folder;

  // Unnamed until it is complete, so a crash while writing leaves nothing in the
  // folder. Created with 0666 rather than through mkstemp (0600): the kernel then
  // applies the umask, which a threaded process cannot read safely.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  std::string path;
  if (fd < 0) {
    // File systems without unnamed files get a hidden name at once.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return std::unexpected(os_error_text(errno));
    auto named = create_hidden(dir, notice, [&fd](const std::string& name) {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      return fd >= 0;
    });
    if (!named) return std::unexpected(std::move(named.error()));
    path = std::move(*named);
  }
  TempFile file(fd, std::move(path), std::move(dir), std::move(notice));

  // A replaced file keeps its permission bits. File systems without POSIX
  // modes refuse fchmod; the save is still sound there.
  struct stat info {};
  if (!has_nul(keep_mode_of) && ::stat(keep_mode_of.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    (void)::fchmod(file.fd_, info.st_mode & 07777);
  return file;
}

std::expected<void, std::string> TempFile::write_all(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno();
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<void, std::string> TempFile::sync() {
  if (::fsync(fd_) != 0) return fail_errno();
  return {};
}

std::expected<void, std::string> TempFile::commit(const std::string& target, bool replace) {
  if (has_nul(target)) return std::unexpected(os_error_text(EINVAL));
  if (path_.empty() && !replace) {
    // An unnamed file linked as the target itself: the link refuses an existing name.
    if (!link_to(target)) return fail_errno();
    committed_ = true;
    if (::close(std::exchange(fd_, -1)) != 0) {
      const int code = errno;
      ::unlink(target.c_str());
      return std::unexpected(os_error_text(code));
    }
    sync_folder(folder_);
    probe(CommitStep::done);
    return {};
  }
  if (path_.empty()) {
    // Named only for the moment before the rename moves it over the target.
    auto named = create_hidden(folder_, notice_, [this](const std::string& name) { return link_to(name); });
    if (!named) return std::unexpected(std::move(named.error()));
    path_ = std::move(*named);
  }
  probe(CommitStep::named);
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return fail_errno();

  if (replace) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return fail_errno();
  } else if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return fail_errno();
    // The file system lacks RENAME_NOREPLACE: a hard link also refuses an
    // existing name, and dropping the temporary name completes the move.
    if (::link(path_.c_str(), target.c_str()) != 0) return fail_errno();
    ::unlink(path_.c_str());
  }
  committed_ = true;
  sync_folder(folder_);
  probe(CommitStep::done);
  return {};
}

// Through /proc: linking an open file by its descriptor alone needs a privilege.
bool TempFile::link_to(const std::string& name) const {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  return ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace quorvane::platform
