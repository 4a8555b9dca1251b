/*
 * Finds the documents folder from two environment variables and one settings file.
 * documents_folder picks the configuration folder, reads the file whole and hands its text to
 * documents_entry, which walks it line by line with trim and unquote. Both environment values
 * count only when they begin with a slash. When no line gives a usable value, the answer is a
 * folder under home, or an error without a home.
 */
#include "platform/known_folders.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quorvane::platform {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The file's quoting: backslash escapes the next character.
std::optional<std::string> unquote(std::string_view value) {
  // A lone quote is both the first and the last character, so the size check keeps it from passing
  // as a quoted value.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    out += value[i];
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> documents_entry(std::string_view user_dirs, const std::filesystem::path& home) {
  std::optional<std::filesystem::path> found;
  while (!user_dirs.empty()) {
    std::size_t end = user_dirs.find('\n');
    std::string_view line = trim(user_dirs.substr(0, end));
    // Without a newline this was the last line, and emptying the view ends the loop.
    user_dirs = end == std::string_view::npos ? std::string_view{} : user_dirs.substr(end + 1);
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR";
    if (!line.starts_with(key)) continue;
    line = trim(line.substr(key.size()));
    // A longer name that merely begins with the key has other text before its equals sign and is
    // skipped here.
    if (!line.starts_with('=')) continue;
    auto value = unquote(trim(line.substr(1)));
    if (!value) continue;
    // The last valid line wins, as when the file is sourced by a shell.
    if (*value == "$HOME" || value->starts_with("$HOME/")) {
      if (home.empty()) continue;
      // Leading slashes go because joining an absolute path would discard home: with home /home/u,
      // $HOME//Docs gives /home/u/Docs.
      std::string rest = value->substr(5);
      while (rest.starts_with('/')) rest.erase(0, 1);
      found = rest.empty() ? home : home / rest;
    } else if (value->starts_with('/')) {
      found = std::filesystem::path(*value);
    }
  }
  return found;
}

std::expected<std::filesystem::path, std::string> documents_folder() {
  const char* home_text = std::getenv("HOME");
  std::filesystem::path home = home_text && *home_text == '/' ? std::filesystem::path(home_text) : std::filesystem::path();
  const char* config_text = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path config;
  if (config_text && *config_text == '/')
    config = config_text;
  else if (!home.empty())
    config = home / ".config";
  if (!config.empty()) {
    std::ifstream file(config / "user-dirs.dirs", std::ios::binary);
    if (file) {
      std::ostringstream text;
      text << file.rdbuf();
      if (auto entry = documents_entry(text.str(), home)) return *entry;
    }
  }
  if (!home.empty()) return home / "Documents";
  return std::unexpected(std::string(kUnknownPathText));
}

}  // namespace quorvane::platform
