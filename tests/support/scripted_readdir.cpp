/*
 * Decides for each readdir call whether to fail it or pass it on to the real function. A single
 * process-wide script holds the folder, the range of reads and the counters; a
 * ScriptedReaddirFailure arms it and disarms it again, so two of them must not overlap. A mutex
 * guards the script against readers on other threads.
 */
#include "support/scripted_readdir.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <string>

extern "C" dirent* __real_readdir(DIR* dir);

namespace quorvane::testing {
namespace {

struct Script {
  std::mutex mutex;
  bool armed = false;
  std::string folder;
  int first = 0, count = 0, error = 0;
  int reads = 0, delivered = 0;
};

Script& script() {
  static Script s;
  return s;
}

std::string folder_of(DIR* dir) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(::dirfd(dir));
  // A DIR carries no path, so the folder comes from the link of its descriptor. A failed readlink
  // gives an empty string, which matches no canonical folder.
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

ScriptedReaddirFailure::ScriptedReaddirFailure(const std::filesystem::path& folder, int first, int count, int error) {
  Script& s = script();
  std::lock_guard lock(s.mutex);
  s.armed = true;
  s.reads = s.delivered = 0;
  // The link under /proc shows the resolved path, so a folder named through a symlink would not
  // match without this.
  s.folder = std::filesystem::canonical(folder).string();
  s.first = first;
  s.count = count;
  s.error = error;
}

ScriptedReaddirFailure::~ScriptedReaddirFailure() {
  std::lock_guard lock(script().mutex);
  script().armed = false;
}

int ScriptedReaddirFailure::delivered() const {
  std::lock_guard lock(script().mutex);
  return script().delivered;
}

}  // namespace quorvane::testing

extern "C" dirent* __wrap_readdir(DIR* dir) {
  using quorvane::testing::script;
  auto& s = script();
  {
    std::lock_guard lock(s.mutex);
    if (s.armed && quorvane::testing::folder_of(dir) == s.folder) {
      const int read = ++s.reads;
      // With first 2 and count 3, reads 2, 3 and 4 fail and read 5 goes through.
      if (read >= s.first && read < s.first + s.count) {
        ++s.delivered;
        // A null result alone would mean the end of the folder; errno is what tells the caller of
        // an error.
        errno = s.error;
        return nullptr;
      }
    }
  }
  return __real_readdir(dir);
}
