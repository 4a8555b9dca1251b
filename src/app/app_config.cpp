/*
 * Builds the fixed application configuration and the context around it from a version text and the
 * embedded assets. The version goes into the configuration as written and is also parsed into its
 * parts, so a malformed one throws and no context is returned. The first window record serves as
 * the template from which later windows are copied, with another label.
 */
#include "app/app_config.hpp"

#include <charconv>
#include <stdexcept>

#include "app/page_scripts.hpp"
#include "app/window_icon.hpp"

namespace quorvane {

namespace {

constexpr std::uint32_t kLargeIconSize = 32;

// Accepts plain decimal digits without leading zeros: 0 and 10 pass, while 01, an empty text, a
// sign, 3x and a number too large for the type fail. The end check is what rejects trailing
// characters.
bool parse_number(std::string_view text, unsigned long long& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    for (char c : part)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}


}  // namespace

// Build metadata is cut off before the pre-release because it may contain hyphens itself. In
// 1.2.3+a-b, looking for the hyphen first would split the build text. 1.2.3-rc.1+b7 gives build
// b7, then pre-release rc.1, and leaves 1.2.3.
SemanticVersion parse_semantic_version(const std::string& text) {
  SemanticVersion v;
  std::string_view rest = text;
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build)) throw std::invalid_argument("invalid build metadata in version " + text);
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(v.pre_release)) throw std::invalid_argument("invalid pre-release in version " + text);
    rest = rest.substr(0, dash);
  }
  unsigned long long* fields[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    size_t dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) throw std::invalid_argument("invalid version " + text);
    if (!parse_number(rest.substr(0, dot), *fields[i])) throw std::invalid_argument("invalid version " + text);
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  return v;
}

const char* product_version() { return kVersion; }

AppConfig build_app_config(const std::string& version) {
  AppConfig c;
  c.product_name = kProductName;
  c.version = version;
  c.identifier = kIdentifier;

  platform::WindowConfig main;
  main.label = kMainLabel;
  main.create = true;
  main.url = "index.html";
  main.drag_drop_enabled = false;
  main.width = 1100;
  main.height = 800;
  main.min_width = 360;
  main.min_height = 280;
  main.title = kProductName;
  main.decorations = false;
  main.zoom_hotkeys_enabled = false;
  main.scroll_bar_style = "default";
  c.windows.push_back(main);

  // The spaces at the joins separate the sources of connect-src; without them the page bridge's
  // address would merge with its neighbours.
  c.security.csp = std::string(
                       "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                       "img-src 'self' data: blob:; font-src 'self' data:; connect-src ipc: ") +
                   kIpcOrigin + " blob:";
  c.security.capabilities = {"main-window"};
  c.security.freeze_prototype = false;
  c.security.pattern = "brownfield";
  c.security.asset_protocol_enabled = false;
  c.with_global_page_bridge = true;
  c.frontend_dist = "../dist";
  c.bundle_icons = {"icons/icon.ico"};
  return c;
}

AppContext build_app_context(const AssetTableRecord& assets, const std::string& version) {
  // The values are matched to the fields of AppContext by position, so reordering that struct
  // means reordering this list too.
  AppContext context{build_app_config(version), {}, std::nullopt, EmbeddedAssets(assets), {}};
  context.package.name = kProductName;
  context.package.version = parse_semantic_version(version);
  context.package.authors = "";
  context.package.description = kDescription;
  context.package.crate_name = kPackageName;
  // The size of a large icon: the system here names none, so its fallback.
  context.default_window_icon = icon_image(application_icon_resource(), kLargeIconSize);
  context.page_scripts = {core_page_script(), dialog_page_script(), opener_page_script()};
  return context;
}

platform::WindowConfig window_config_for(const AppContext& context, const std::string& label) {
  // Works on a copy, so the context stays as built. The window list must not be empty, which holds
  // because build_app_config adds the main window.
  platform::WindowConfig config = context.config.windows.front();
  config.label = label;
  config.title = context.config.product_name;
  return config;
}

}  // namespace quorvane
