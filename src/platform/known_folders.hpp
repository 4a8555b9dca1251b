#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform {

inline constexpr const char* kUnknownPathText = "unknown path";

// The user's Documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in the
// configuration folder ($XDG_CONFIG_HOME, else ~/.config); else ~/Documents
// (a desktop without xdg-user-dirs); "unknown path" without a home folder.
// The folder need not exist yet. Resolved anew on each call.
std::expected<std::filesystem::path, std::string> documents_folder();

// XDG_DOCUMENTS_DIR read from the text of a user-dirs.dirs file: a quoted
// value that is "$HOME" followed by nothing or by "/...", or an absolute path.
std::optional<std::filesystem::path> documents_entry(std::string_view user_dirs, const std::filesystem::path& home);

}  // namespace quorvane::platform
