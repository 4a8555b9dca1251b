/*
 * Pins the application's fixed configuration and its permission rules, so that a change to either
 * has to be made here as well. The configuration tests build the real context from the embedded
 * assets and the product version, then compare it with literal values, with the icon file in the
 * source tree and with the built front end. The permission tests run tables of allowed and refused
 * calls. Two checks read from the source and build folders named by macros, so those folders must
 * exist when the tests run.
 */
#include "app/app_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include "app/permissions.hpp"

namespace quorvane {
namespace {

TEST(AppConfig, MainWindowAndIdentity) {
  const AppContext context = build_app_context(embedded_asset_table(), product_version());
  const AppConfig& c = context.config;
  EXPECT_EQ(c.product_name, "Quorvane");
  EXPECT_EQ(c.identifier, "app.quorvane.desktop");
  EXPECT_EQ(context.package.description, "Quorvane Windows Markdown editor");
  EXPECT_EQ(context.package.crate_name, "quorvane");
  EXPECT_EQ(context.package.authors, "");
  // An assertion rather than an expectation: front() on an empty list would be undefined, so the
  // test has to stop here.
  ASSERT_EQ(c.windows.size(), 1u);
  const platform::WindowConfig& w = c.windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Quorvane");
  EXPECT_EQ(w.width, 1100);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 360);
  EXPECT_EQ(w.min_height, 280);
  EXPECT_FALSE(w.max_width);
  EXPECT_FALSE(w.decorations);
  EXPECT_FALSE(w.drag_drop_enabled);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_FALSE(w.center);
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.focus);
  EXPECT_TRUE(w.shadow);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_FALSE(w.theme);
  // Compares the whole list, so a further capability fails the test just as a missing one does.
  EXPECT_EQ(c.security.capabilities, std::vector<std::string>{"main-window"});
  EXPECT_EQ(c.security.pattern, "brownfield");
  EXPECT_FALSE(c.security.asset_protocol_enabled);
  EXPECT_TRUE(c.with_global_page_bridge);
  EXPECT_EQ(context.page_scripts.size(), 3u);
}

TEST(AppConfig, PolicyHasSixDirectivesInOrder) {
  const AppConfig c = build_app_config(product_version());
  // Compared as one string, so a source added to any directive, a changed order or even different
  // spacing fails.
  EXPECT_EQ(c.security.csp,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
            "font-src 'self' data:; connect-src ipc: http://ipc.localhost blob:");
}

TEST(AppConfig, LaterWindowsCopyTheMainRecord) {
  const AppContext context = build_app_context(embedded_asset_table(), product_version());
  // The label is the only field expected to differ from the main window. The others are samples
  // with the same values as in the first test, so a change there has to be repeated here.
  platform::WindowConfig w = window_config_for(context, "quorvane-7");
  EXPECT_EQ(w.label, "quorvane-7");
  EXPECT_EQ(w.title, "Quorvane");
  EXPECT_EQ(w.width, 1100);
  EXPECT_EQ(w.min_height, 280);
  EXPECT_FALSE(w.decorations);
}

// The windows' icon is the executable's icon group at the size of a large
// icon, 32 pixels, whatever the page names its own icon.
TEST(AppConfig, TheDefaultWindowIconIsTheIconGroupsLargeIcon) {
  const AppContext context = build_app_context(embedded_asset_table(), product_version());
  ASSERT_TRUE(context.default_window_icon);
  const std::vector<std::uint8_t>& png = *context.default_window_icon;
  // The size fields end at byte 23: 8 bytes of signature, 4 of chunk length, 4 of chunk type, then
  // 4 each for width and height. The assertion keeps the reads below inside the data.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
  // IHDR: width and height, big-endian, after the signature and the chunk head.
  auto big_endian = [&](std::size_t at) {
    // Each byte is widened before its shift, so that the top one does not run into the sign bit of
    // an int. The bytes 0, 0, 0, 32 give 32.
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  EXPECT_EQ(big_endian(16), 32u);
  EXPECT_EQ(big_endian(20), 32u);
  // Opened as binary, because text mode on Windows would change line-ending bytes and the search
  // below would miss the image.
  std::ifstream in(std::filesystem::path(QUORVANE_SOURCE_DIR) / "resources/windows/icons/icon.ico", std::ios::binary);
  const std::vector<std::uint8_t> group{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The search returns the end of the group when the image's bytes do not occur in it as one
  // unbroken run.
  EXPECT_NE(std::ranges::search(group, png).begin(), group.end()) << "not an image of the icon group";
}

TEST(AppConfig, VersionMustBeSemantic) {
  // The product's own version has to pass, since the context builds in the tests above depend on
  // it.
  EXPECT_NO_THROW(parse_semantic_version(product_version()));
  for (const char* good : {"0.1.0", "10.20.30", "1.0.0-alpha.1", "1.0.0+build.5"}) EXPECT_NO_THROW(parse_semantic_version(good)) << good;
  // Covers too few and too many parts, a leading zero, a letter in place of a number, a hyphen
  // with nothing after it and a "v" in front.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "v1.2.3"})
    EXPECT_THROW(parse_semantic_version(bad), std::invalid_argument) << bad;
  // Building a context refuses a bad version with the same exception, so the check cannot be
  // bypassed by skipping the parser.
  EXPECT_THROW(build_app_context(embedded_asset_table(), "not a version"), std::invalid_argument);
}

// The embedded table holds one hash per script of the built front end, sorted.
TEST(AppConfig, ScriptHashesCoverEveryScript) {
  const EmbeddedAssets assets(embedded_asset_table());
  // Counted from the listing and not written as a number, so the test still holds when the front
  // end is split into more or fewer scripts.
  size_t scripts = std::ranges::count_if(assets.listing(), [](const AssetEntry& e) { return e.key.ends_with(".js"); });
  auto hashes = assets.script_hashes("/index.html");
  // Without this, a build with no scripts would pass the remaining hash checks with nothing
  // compared.
  EXPECT_GT(scripts, 0u);
  EXPECT_EQ(hashes.size(), scripts);
  EXPECT_TRUE(std::ranges::is_sorted(hashes));
  // A SHA-256 digest has 32 bytes, which base64 writes as 43 characters and one "=". The single
  // quotes belong to the form that a content policy expects.
  const std::regex form("'sha256-[A-Za-z0-9+/]{43}='");
  for (const auto& h : hashes) {
    // Two quotes, the 7 characters of "sha256-" and 44 of base64 make 53.
    EXPECT_EQ(h.size(), 53u);
    EXPECT_TRUE(std::regex_match(h, form)) << h;
  }
  // Every entry comes back byte for byte as the build folder has it.
  const std::filesystem::path dist = QUORVANE_DIST_DIR;
  for (const auto& entry : assets.listing()) {
    // The key's leading slash has to go: joined to a folder, a path that starts with one would
    // replace the folder instead of extending it.
    std::ifstream in(dist / std::string(entry.key.substr(1)), std::ios::binary);
    std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto bytes = assets.lookup(entry.key);
    // Stops before `bytes` is dereferenced, and names the entry that was listed but could not be
    // looked up.
    ASSERT_TRUE(bytes) << entry.key;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected) << entry.key;
  }
  // An empty request path stands for the start page.
  auto page = resolve_asset(assets, "");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->key, "/index.html");
}

TEST(Permissions, GrantTable) {
  // Pins the size of the grant table, so an operation added or removed without touching this test
  // is noticed even if no case below names it.
  EXPECT_EQ(granted_operations().size(), 100u);
  // Each case gives the operation, the window's label, whether the page is local, and the expected
  // answer. Several refusals differ from a plausible grant in one respect: "mainx" shows that a
  // label has to match as a whole and not just by its beginning, and maximize is refused although
  // toggle_maximize is granted.
  struct Case {
    const char* key;
    const char* window;
    bool local;
    bool allowed;
  } cases[] = {
      {"plugin:window|set_title", "main", true, true},
      {"plugin:window|minimize", "quorvane-2", true, true},
      {"plugin:window|toggle_maximize", "quorvane-tab-preview", true, true},
      {"plugin:window|close", "quorvane-10", true, true},
      {"plugin:window|destroy", "main", true, true},
      {"plugin:window|maximize", "main", true, false},
      {"plugin:window|set_size", "quorvane-2", true, false},
      {"plugin:window|show", "main", true, false},
      {"plugin:window|hide", "main", true, false},
      {"plugin:dialog|open", "main", true, false},
      {"plugin:dialog|save", "main", true, false},
      {"plugin:dialog|message", "main", true, false},
      {"plugin:opener|open_url", "main", true, true},
      {"plugin:opener|open_path", "main", true, false},
      {"plugin:opener|reveal_item_in_dir", "main", true, false},
      {"plugin:menu|popup", "main", true, true},
      {"plugin:event|emit_to", "quorvane-3", true, true},
      {"plugin:app|version", "main", false, false},
      {"plugin:app|version", "other", true, false},
      {"plugin:app|exit", "main", true, false},
      {"plugin:window|set_title", "mainx", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(page_operation_allowed(c.key, c.window, c.local), c.allowed) << c.key << " " << c.window;
}

TEST(Permissions, OpenUrlScope) {
  // Web, mail and telephone addresses may be opened, with or without a query.
  for (const char* url : {"http://x.org", "https://example.com/a?b", "mailto:a@b.c", "tel:+1234"})
    EXPECT_TRUE(open_url_allowed(url)) << url;
  for (const char* url : {"file:///etc/passwd", "ftp://x.org", "/home/user/notes.md", "javascript:alert(1)", "HTTP://x", ""})
    EXPECT_FALSE(open_url_allowed(url)) << url;
}

}  // namespace
}  // namespace quorvane
