#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quorvane {

// The user's roaming application-data folder: $XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config; "unknown path" without a home folder.
std::expected<std::filesystem::path, std::string> roaming_app_data_folder();

// The roaming folder joined with the application identifier, resolved anew on each call.
std::expected<std::filesystem::path, std::string> app_data_folder();
// The application's own folder inside a roaming folder.
std::filesystem::path app_data_folder_in(const std::filesystem::path& roaming);

}  // namespace quorvane
