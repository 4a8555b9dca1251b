/*
 * Fills the shell's set-up from the finished context. Identity, version, icon and page scripts are
 * taken over once, while the asset callback keeps a reference to the context and reads it at each
 * request. The two gates hold no state and forward to the permission checks.
 */
#include "app/shell_setup.hpp"

#include "app/app_config.hpp"
#include "app/page_scripts.hpp"
#include "app/permissions.hpp"

namespace quorvane {

platform::ShellSetup shell_setup_for(const AppContext& context) {
  platform::ShellSetup setup;
  setup.identity = {context.config.product_name, context.config.version, context.config.identifier};
  setup.version_major = context.package.version.major;
  setup.version_minor = context.package.version.minor;
  setup.version_patch = context.package.version.patch;
  setup.icon = context.default_window_icon;
  setup.window_script = [](std::string_view label) { return internals_script(std::string(label)); };
  setup.page_scripts = context.page_scripts;
  // The request path can only name table entries.
  setup.serve_asset = [&context](std::string_view path) -> std::optional<platform::ServedAsset> {
    // An unresolved path gives an empty answer instead of a substitute page.
    auto resolved = resolve_asset(context.assets, path);
    if (!resolved) return std::nullopt;
    platform::ServedAsset served{std::string(mime_type_for(resolved->key)), std::move(resolved->bytes), {}};
    served.headers.emplace_back("Access-Control-Allow-Origin", "*");
    // The policy goes out with HTML only. Its script hashes are looked up by the resolved key, not
    // by the requested path, so they belong to the page actually served.
    if (resolved->key.ends_with(".html"))
      served.headers.emplace_back("Content-Security-Policy",
                                  complete_policy(context.config.security.csp, context.assets.script_hashes(resolved->key)));
    return served;
  };
  setup.operation_gate = [](std::string_view key, std::string_view label, bool local) {
    return page_operation_allowed(key, label, local);
  };
  setup.url_gate = [](std::string_view url) { return open_url_allowed(url); };
  return setup;
}

}  // namespace quorvane
