/*
 * Picks the Markdown files out of a launch's arguments and makes their paths independent of the
 * current folder, by text alone and without touching the disk. The filter tests the extension
 * first and then joins the path onto the working folder under the chosen style. On the Windows
 * side, both steps rest on windows_prefix, which measures the drive or share that a path starts
 * with.
 */
#include "windows/launch_args.hpp"

#include <cstddef>

#include "core/ascii.hpp"

namespace quorvane {
namespace {

bool is_windows_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct WindowsPrefix {
  std::size_t length = 0;  // 0: no prefix
  bool is_disk = false;    // "C:": the only prefix without an implied root
};

// One component after `from`, up to the next separator (or the end).
std::size_t component_end(std::string_view p, std::size_t from, bool verbatim) {
  while (from < p.size() && !(verbatim ? p[from] == '\\' : is_windows_separator(p[from]))) ++from;
  return from;
}

// "\\?\UNC\server\share", "\\?\C:", "\\?\name", "\\.\device", "\\server\share", "C:".
// Verbatim forms take only the backslash as separator.
WindowsPrefix windows_prefix(std::string_view p) {
  if (p.size() >= 2 && is_windows_separator(p[0]) && is_windows_separator(p[1])) {
    if (p.size() >= 4 && p.substr(0, 4) == "\\\\?\\") {
      std::string_view rest = p.substr(4);
      if (rest.size() >= 4 && rest.substr(0, 4) == "UNC\\") {
        // The server name starts at 8, after "\\?\UNC\". For "\\?\UNC\server\share\a.md" the
        // server ends at 14 and the share at 20, so the prefix is 20 long. Without a share, the
        // prefix ends with the server.
        std::size_t server_end = component_end(p, 8, true);
        std::size_t share_end = server_end < p.size() ? component_end(p, server_end + 1, true) : server_end;
        return {share_end, false};
      }
      // The drive form needs the end or a backslash after the colon; "\\?\C:x" is taken as a plain
      // name by the next return.
      if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':' && (rest.size() == 2 || rest[2] == '\\'))
        return {6, false};
      return {component_end(p, 4, true), false};
    }
    if (p.size() >= 4 && p[2] == '.' && is_windows_separator(p[3])) return {component_end(p, 4, false), false};
    std::size_t server_end = component_end(p, 2, false);
    // A share needs both names: "\\server" alone, or an empty server or share name, counts as no
    // prefix.
    if (server_end == 2 || server_end >= p.size()) return {};
    std::size_t share_end = component_end(p, server_end + 1, false);
    if (share_end == server_end + 1) return {};
    return {share_end, false};
  }
  if (p.size() >= 2 && is_ascii_letter(p[0]) && p[1] == ':') return {2, true};
  return {};
}

std::string_view last_component(std::string_view path, PathStyle style) {
  if (style == PathStyle::posix) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
  }
  // The search stops at the prefix, so "C:notes.md" yields "notes.md", and "\\server\share.md"
  // yields an empty name instead of passing a share off as a file.
  std::size_t start = windows_prefix(path).length;
  for (std::size_t i = path.size(); i > start; --i)
    if (is_windows_separator(path[i - 1])) {
      start = i;
      break;
    }
  return path.substr(start);
}

// An empty folder adds no slash, which would otherwise turn a relative path into an absolute one.
std::string join_posix_path(std::string_view folder, std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined.append(path);
  return joined;
}

}  // namespace

bool has_markdown_extension(std::string_view path, PathStyle style) {
  std::string_view name = last_component(path, style);
  auto dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension: ".md" is refused while "a.md" and ".a.md"
  // pass.
  if (dot == std::string_view::npos || dot == 0) return false;
  return is_markdown_extension(name.substr(dot + 1));
}

bool is_absolute_windows_path(std::string_view path) {
  WindowsPrefix prefix = windows_prefix(path);
  if (prefix.length == 0) return false;
  if (!prefix.is_disk) return true;
  // A drive needs a separator after it: "C:\a.md" is absolute, "C:a.md" depends on that drive's
  // current folder.
  return path.size() > prefix.length && is_windows_separator(path[prefix.length]);
}

std::string join_windows_path(std::string_view folder, std::string_view path) {
  // An absolute path, or a drive without a root ("E:notes.md"), replaces the folder.
  if (windows_prefix(path).length > 0) return std::string(path);
  if (!path.empty() && is_windows_separator(path.front())) {
    // Keeps just the folder's drive or share: "C:\work" with "\a.md" gives "C:\a.md".
    std::string joined(folder.substr(0, windows_prefix(folder).length));
    joined.append(path);
    return joined;
  }
  std::string joined(folder);
  WindowsPrefix folder_prefix = windows_prefix(folder);
  // "C:" with "a.md" must become "C:a.md"; adding a backslash would point at the drive's root
  // instead of its current folder.
  bool bare_drive = folder_prefix.is_disk && folder_prefix.length == folder.size();
  if (!joined.empty() && !is_windows_separator(joined.back()) && !bare_drive) joined.push_back('\\');
  joined.append(path);
  return joined;
}

std::vector<std::string> filter_markdown_launch_args(std::span<const std::string> arguments,
                                                     std::string_view working_folder, PathStyle style) {
  std::vector<std::string> kept;
  for (const auto& argument : arguments) {
    // Options and other file types drop out here, before the join, so the folder's name has no say
    // in the choice.
    if (!has_markdown_extension(argument, style)) continue;
    kept.push_back(style == PathStyle::posix ? join_posix_path(working_folder, argument)
                                             : join_windows_path(working_folder, argument));
  }
  return kept;
}

}  // namespace quorvane
