#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/embedded_assets.hpp"
#include "core/identity.hpp"
#include "platform/window_config.hpp"

namespace quorvane {

// The address at which pages hand their invocations to the host; named in connect-src.
inline constexpr const char* kIpcOrigin = "http://ipc.localhost";

struct SemanticVersion {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build;
};

// Throws std::invalid_argument for text that is not major.minor.patch[-pre][+build].
SemanticVersion parse_semantic_version(const std::string& text);

struct SecurityConfig {
  std::string csp;
  std::optional<std::string> dev_csp;
  std::vector<std::string> capabilities;
  bool freeze_prototype = false;
  std::string pattern = "brownfield";
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<platform::WindowConfig> windows;
  SecurityConfig security;
  bool with_global_page_bridge = true;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  std::map<std::string, std::string> plugins;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

// Everything the shell takes over when the application is built; read-only afterwards.
struct AppContext {
  AppConfig config;
  PackageInfo package;
  // PNG bytes of the application icon, or nothing when it cannot be loaded.
  std::optional<std::vector<std::uint8_t>> default_window_icon;
  EmbeddedAssets assets;
  // Scripts every page gets at its start, in this order: the shell's page API,
  // the dialog family's and the opener family's.
  std::vector<std::string> page_scripts;
};

AppConfig build_app_config(const std::string& version);

// Builds the configuration and context; throws when the version does not parse.
AppContext build_app_context(const AssetTableRecord& assets, const std::string& version);

// The built-in version (one place: the build's project version).
const char* product_version();

// The main window record with a new label and the product name as its title:
// what every later window is built from.
platform::WindowConfig window_config_for(const AppContext& context, const std::string& label);

}  // namespace quorvane
