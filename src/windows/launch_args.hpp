#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// How paths are spelled: this machine's (POSIX), or Windows' rules of drives,
// shares, "\\?\" forms and both separators.
enum class PathStyle { posix, windows };

// The launch-file filter over the arguments after the program's own path: keeps,
// in order, those whose extension is "md" or "markdown" in any ASCII case, joined
// onto the working folder when relative. No existence test, no "." or ".."
// resolution, no change of case or separators, no de-duplication.
std::vector<std::string> filter_markdown_launch_args(std::span<const std::string> arguments,
                                                     std::string_view working_folder,
                                                     PathStyle style = PathStyle::posix);

// The extension rule alone: the part of the last component after its last ".";
// a component whose only "." is its first character has none.
bool has_markdown_extension(std::string_view path, PathStyle style);

// Windows path joining: an absolute path stays; a path with a root but no drive
// keeps only the folder's drive or share; a drive without a root replaces the
// folder; anything else is appended after one separator.
std::string join_windows_path(std::string_view folder, std::string_view path);

bool is_absolute_windows_path(std::string_view path);

}  // namespace quorvane
