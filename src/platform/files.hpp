#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform {

// A system error as users see it: the system's message without trailing
// white space, then " (os error N)".
std::string os_error_text(int code);

// Whether two canonical path texts name the same file. Linux paths are
// case-sensitive and canonical paths carry no prefix, so this is exact.
bool same_path(std::string_view a, std::string_view b);

// The absolute path of an existing entry with every link resolved.
std::expected<std::string, std::string> canonical_path(const std::string& path);

// The path made absolute against the working folder, without touching the
// file system beyond asking for that folder; the path unchanged if it cannot.
std::string absolute_path(const std::string& path);

// A regular file open for reading. Anything else (a folder, a FIFO, a
// device) is refused without reading, so a FIFO named like a document
// cannot block.
class RegularFile {
 public:
  static std::expected<RegularFile, std::string> open(const std::string& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&&) = delete;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // The size when the file was opened; it may have changed since.
  std::size_t size_at_open() const { return size_at_open_; }

  // Fills `buffer` with up to `size` bytes; fewer only at the end of the file.
  std::expected<std::size_t, std::string> read(char* buffer, std::size_t size);

 private:
  RegularFile(int fd, std::size_t size) : fd_(fd), size_at_open_(size) {}

  int fd_ = -1;
  std::size_t size_at_open_ = 0;
};

// Every byte of a regular file, as RegularFile reads it.
std::expected<std::string, std::string> read_all(const std::string& path);

// Every byte of a regular file of at most `limit` bytes; none when it holds
// more, however large it said it was when opened. Never reads past limit + 1.
std::expected<std::optional<std::string>, std::string> read_at_most(const std::string& path, std::size_t limit);

// Whether a file name has the form of the hidden names TempFile gives.
bool is_hidden_temporary_name(std::string_view name);

// Called with each hidden name a TempFile is about to give its file, before
// the file system has it, so that the caller can record it and remove the
// file after a crash.
using HiddenNameNotice = std::function<void(const std::string& hidden_path)>;

// The moments of a commit at which a test can stop the process as a kill would.
enum class CommitStep { named, done };
using CommitProbe = void (*)(CommitStep);
// Tests only: called at each step of every commit in the process.
void set_commit_probe(CommitProbe probe);

// A new file in a given folder, written and flushed, then moved over its target
// in one rename. It has no name until the commit where the file system allows
// (a crash while writing leaves nothing), else a hidden unique one. Deleted
// unless committed.
class TempFile {
 public:
  // The file takes the mode of `keep_mode_of` when that file exists, else
  // the mode a new file gets (0666 less the umask).
  static std::expected<TempFile, std::string> create(const std::string& folder, const std::string& keep_mode_of,
                                                     HiddenNameNotice notice = {});

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Empty while the file has no name yet (it gets one at commit).
  const std::string& path() const { return path_; }

  std::expected<void, std::string> write_all(std::string_view bytes);
  std::expected<void, std::string> sync();

  // Closes the file and renames it to `target`: replacing an existing file,
  // or failing when one exists. The folder is flushed afterwards so that the
  // new name survives a crash.
  std::expected<void, std::string> commit(const std::string& target, bool replace);

 private:
  TempFile(int fd, std::string path, std::string folder, HiddenNameNotice notice);
  bool link_to(const std::string& name) const;

  int fd_ = -1;
  std::string path_;
  std::string folder_;
  HiddenNameNotice notice_;
  bool committed_ = false;
};

}  // namespace quorvane::platform
