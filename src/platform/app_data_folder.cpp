/*
 * Resolves the user's configuration folder and the application's folder in it from environment
 * variables, without creating or checking either on disk.
 */
#include "platform/app_data_folder.hpp"

#include <cstdlib>

#include "core/identity.hpp"

namespace quorvane {

std::expected<std::filesystem::path, std::string> roaming_app_data_folder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An empty or relative value is ignored, as the XDG specification asks, and HOME decides
  // instead.
  if (config && *config == '/') return std::filesystem::path(config);
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config";
  return std::unexpected(std::string("unknown path"));
}

std::expected<std::filesystem::path, std::string> app_data_folder() {
  auto roaming = roaming_app_data_folder();
  if (!roaming) return roaming;
  return app_data_folder_in(*roaming);
}

std::filesystem::path app_data_folder_in(const std::filesystem::path& roaming) { return roaming / kIdentifier; }

}  // namespace quorvane
