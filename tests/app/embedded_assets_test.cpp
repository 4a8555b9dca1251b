/*
 * Checks how a small table of Brotli-compressed files is looked up, how request paths fall back to
 * a page, and how script hashes end up in a content security policy. Each test that needs a table
 * builds its own fixture: the compressed buffers come first, the entries point into them, and the
 * table reads the entries through a record. The entries are read in place, so a test can swap an
 * entry's data after the table exists and see the effect in the next lookup.
 */
#include "app/embedded_assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

std::vector<unsigned char> brotli(const std::string& text) {
  // BrotliEncoderCompress reads size as the room in out and writes back the compressed length, so
  // the buffer starts at the worst case and is cut to fit afterwards.
  size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<unsigned char> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A small table shaped like the real one: sorted keys, one page with no own hashes.
struct Fixture {
  // Declaration order is initialisation order: the buffers must stand before assets, which takes
  // their addresses, and assets, hashes and pages before record.
  std::vector<unsigned char> index = brotli("<html>index</html>");
  std::vector<unsigned char> page = brotli("<html>proto</html>");
  std::vector<unsigned char> script = brotli("console.log(1)");
  std::vector<unsigned char> font = brotli(std::string(300, '\x7f'));
  std::vector<AssetEntry> assets{
      {"/assets/Font-Ab12Cd34.woff2", {font.data(), font.size()}},
      {"/assets/main-1nfMVcOK.js", {script.data(), script.size()}},
      {"/index.html", {index.data(), index.size()}},
      {"/proto.html", {page.data(), page.size()}},
  };
  std::vector<ScriptHash> hashes{{HashKind::script, "'sha256-a'"}, {HashKind::script, "'sha256-b'"}};
  std::vector<PageHashes> pages{{"/index.html", {}}, {"/proto.html", {}}};
  AssetTableRecord record{assets, hashes, pages};
  EmbeddedAssets table{record};
};

TEST(EmbeddedAssets, RequestPathsResolveThroughTheFallbackChain) {
  Fixture f;
  struct Case {
    const char* request;
    const char* key;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"index.html", "/index.html"},
      {"/index.html", "/index.html"},
      {"/proto", "/proto.html"},
      {"/proto.html/", "/proto.html"},
      {"/no/such/file.png", "/index.html"},
      {"/assets/main-1nfMVcOK", "/index.html"},
      {"/assets/main-1nfmvcok.js", "/index.html"},  // case matters
      {"/assets/main-1nfMVcOK%2Ejs", "/assets/main-1nfMVcOK.js"},
      {"/../../etc/passwd", "/index.html"},
  };
  // Some routes through the chain: "/proto" has no entry of its own and lands on "/proto.html",
  // "%2E" is decoded to a dot before the match, and a path that matches nothing ends at
  // "/index.html".
  for (const auto& c : cases) {
    auto resolved = resolve_asset(f.table, c.request);
    ASSERT_TRUE(resolved) << c.request;
    EXPECT_EQ(resolved->key, c.key) << c.request;
  }
  EXPECT_EQ(text_of(resolve_asset(f.table, "/")->bytes), "<html>index</html>");
}

TEST(EmbeddedAssets, LookupDecompressesEveryTimeAndRefusesAbsentKeys) {
  Fixture f;
  EXPECT_EQ(text_of(*f.table.lookup("/assets/Font-Ab12Cd34.woff2")), std::string(300, '\x7f'));
  EXPECT_EQ(text_of(*f.table.lookup("/assets/main-1nfMVcOK.js")), "console.log(1)");
  EXPECT_EQ(text_of(*f.table.lookup("/assets/main-1nfMVcOK.js")), "console.log(1)");
  // lookup takes the exact key: unlike resolve_asset it does not supply a missing slash, and case
  // is not folded.
  EXPECT_FALSE(f.table.lookup("index.html"));
  EXPECT_FALSE(f.table.lookup("/INDEX.HTML"));
}

TEST(EmbeddedAssets, CorruptDataIsAnAbsentFile) {
  Fixture f;
  std::vector<unsigned char> garbage{1, 2, 3, 4, 5};
  // The entry stores just a pointer and a length, so garbage and truncated have to outlive the
  // lookups below.
  f.assets[0].data = {garbage.data(), garbage.size()};
  auto truncated = f.script;
  truncated.resize(truncated.size() / 2);
  f.assets[1].data = {truncated.data(), truncated.size()};
  EXPECT_FALSE(f.table.lookup("/assets/Font-Ab12Cd34.woff2"));
  EXPECT_FALSE(f.table.lookup("/assets/main-1nfMVcOK.js"));
}

TEST(EmbeddedAssets, ScriptHashesArePerPage) {
  Fixture f;
  EXPECT_EQ(f.table.script_hashes("/index.html"), (std::vector<std::string>{"'sha256-a'", "'sha256-b'"}));
  // A page the table does not list still gets the shared hashes.
  EXPECT_EQ(f.table.script_hashes("/unknown.html"), (std::vector<std::string>{"'sha256-a'", "'sha256-b'"}));
}

TEST(EmbeddedAssets, PolicyCompletionAddsSourcesToScriptSrcOnly) {
  const std::string policy =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
      "font-src 'self' data:; connect-src ipc: http://ipc.localhost blob:";
  EXPECT_EQ(complete_policy(policy, {"'sha256-a'", "'nonce-x'"}),
            "default-src 'self'; script-src 'self' 'sha256-a' 'nonce-x'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; font-src 'self' data:; connect-src ipc: http://ipc.localhost blob:");
  EXPECT_EQ(complete_policy(policy, {}), policy);
  // Without a script-src directive a new one is appended with just the given sources; the 'self'
  // of default-src is not carried over.
  EXPECT_EQ(complete_policy("default-src 'self'", {"'sha256-a'"}), "default-src 'self'; script-src 'sha256-a'");
}

}  // namespace
}  // namespace quorvane
