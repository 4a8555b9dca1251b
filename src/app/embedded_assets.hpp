#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// One file of the built front end, stored as a single brotli stream.
struct AssetEntry {
  std::string_view key;  // "/" + path inside the build folder
  std::span<const unsigned char> data;
};

enum class HashKind { script, style };

struct ScriptHash {
  HashKind kind;
  std::string_view text;  // 'sha256-<base64>'
};

struct PageHashes {
  std::string_view page;
  std::span<const ScriptHash> hashes;
};

// Points into static data; owns nothing. Assets and pages are sorted by key.
struct AssetTableRecord {
  std::span<const AssetEntry> assets;
  std::span<const ScriptHash> global_hashes;
  std::span<const PageHashes> pages;
};

// Defined by the generated file of the build (tools/embed_assets).
const AssetTableRecord& embedded_asset_table();

class EmbeddedAssets {
 public:
  explicit EmbeddedAssets(const AssetTableRecord& record) : record_(record) {}

  // Decompresses afresh on every call; nothing is cached. Absent key, or data
  // that fails to decompress: nothing.
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const;
  // The global hashes followed by the page's own list.
  std::vector<std::string> script_hashes(std::string_view page) const;
  std::span<const AssetEntry> listing() const { return record_.assets; }

 private:
  const AssetEntry* find(std::string_view key) const;
  const AssetTableRecord& record_;
};

// A served request: the key that matched and the file's bytes.
struct ResolvedAsset {
  std::string key;
  std::vector<std::uint8_t> bytes;
};

// The request path to key rule: drop a trailing "/", decode percent-escapes,
// empty means index.html, one leading "/".
std::string asset_key_for_request(std::string_view path);

// The key, then key + ".html", key + "/index.html", then "/index.html".
std::optional<ResolvedAsset> resolve_asset(const EmbeddedAssets& assets, std::string_view request_path);

// The configured policy with the page's script hashes (and any nonces of the
// shell's own scripts) added to its script-src directive.
std::string complete_policy(std::string_view policy, const std::vector<std::string>& script_sources);

// MIME type by file extension; the table stores none.
std::string_view mime_type_for(std::string_view key);

}  // namespace quorvane
