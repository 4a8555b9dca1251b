/*
 * Gives tests a private folder on disk and helpers that write and read whole files as raw bytes. A
 * TempFolder owns its directory from construction to destruction, so paths obtained from it are of
 * use only while it lives.
 */
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode keeps line endings as given, and truncation drops any earlier content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, just like an empty file.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "quorvane-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer, and `pattern` then holds
    // the real name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    // Resolves symlinks in the temporary folder's path, so that it compares equal to paths the
    // tested code has resolved.
    path_ = std::filesystem::canonical(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    // The error_code overload reports file-system errors without throwing; an exception leaving a
    // destructor would end the process.
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  // Writes a file in the folder and answers its path.
  std::string put(const std::string& name, std::string_view bytes) const {
    write_bytes(path_ / name, bytes);
    return file(name);
  }

  // The names in the folder, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // Lists one level only, and in no specified order, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace quorvane::testing
