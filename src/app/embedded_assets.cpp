/*
 * Serves the built-in front-end files and completes the content policy for their pages. A request
 * path becomes a table key, resolve_asset tries that key and its fallbacks through lookup, and the
 * key that matched has the ending mime_type_for judges by. The hashes collected for a page can be
 * given to complete_policy as its sources. The table is only read, so lookups share no changing
 * state.
 */
#include "app/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/ascii.hpp"

namespace quorvane {

const AssetEntry* EmbeddedAssets::find(std::string_view key) const {
  auto assets = record_.assets;
  // Relies on the table being sorted by key. The search stops at the first key not below the
  // wanted one, so with `/a.js` and `/c.js` a request for `/b.js` lands on `/c.js` and the
  // comparison rejects it.
  auto it = std::ranges::lower_bound(assets, key, {}, &AssetEntry::key);
  if (it == assets.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::lookup(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (!entry) return std::nullopt;

  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(entry->data.size());
  // Read and write through 4 KiB buffers, as the table favours memory over speed.
  constexpr size_t kChunk = 4096;
  std::array<std::uint8_t, kChunk> buffer{};
  const uint8_t* next_in = entry->data.data();
  size_t offset = 0, available_in = 0;
  while (true) {
    // Refill only once the decoder has used up its input: 5000 bytes go in as 4096 and then 904.
    if (available_in == 0 && offset < entry->data.size()) {
      next_in = entry->data.data() + offset;
      available_in = std::min(kChunk, entry->data.size() - offset);
      offset += available_in;
    }
    size_t available_out = buffer.size();
    uint8_t* next_out = buffer.data();
    auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Copied before the result is judged, since the final call can both finish and deliver bytes.
    out.insert(out.end(), buffer.data(), next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && available_in == 0 && offset >= entry->data.size())
      return std::nullopt;  // truncated stream
  }
}

std::vector<std::string> EmbeddedAssets::script_hashes(std::string_view page) const {
  std::vector<std::string> out;
  for (const auto& h : record_.global_hashes) out.emplace_back(h.text);
  for (const auto& p : record_.pages)
    if (p.page == page)
      for (const auto& h : p.hashes) out.emplace_back(h.text);
  return out;
}

std::string asset_key_for_request(std::string_view path) {
  // The slash goes before decoding, so an encoded one at the end survives. `//a%20b.js` becomes
  // `/a b.js`.
  if (path.ends_with('/')) path.remove_suffix(1);
  const std::string decoded = percent_decode(path);
  std::string_view rest = decoded;
  while (rest.starts_with('/')) rest.remove_prefix(1);
  if (rest.empty()) return "/index.html";
  return "/" + std::string(rest);
}

std::optional<ResolvedAsset> resolve_asset(const EmbeddedAssets& assets, std::string_view request_path) {
  const std::string key = asset_key_for_request(request_path);
  // The table is an exact-match map, so no path can reach anything outside it.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    // An entry that fails to decompress counts as absent, so the next candidate is tried.
    if (auto bytes = assets.lookup(candidate)) return ResolvedAsset{candidate, std::move(*bytes)};
  }
  return std::nullopt;
}

std::string complete_policy(std::string_view policy, const std::vector<std::string>& script_sources) {
  std::string out;
  bool done = false;
  size_t start = 0;
  while (start <= policy.size()) {
    size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view directive = policy.substr(start, end - start);
    if (!out.empty()) out += ";";
    out += directive;
    std::string_view trimmed = directive;
    while (trimmed.starts_with(' ')) trimmed.remove_prefix(1);
    // The name must end there or be followed by a space, so `script-src-elem` is not taken for it;
    // only the first match gets the sources.
    if (!done && (trimmed == "script-src" || trimmed.starts_with("script-src "))) {
      for (const auto& s : script_sources) out += " " + s;
      done = true;
    }
    if (end == policy.size()) break;
    start = end + 1;
  }
  // Without such a directive one is added: `img-src *` with the source `'self'` gives `img-src *;
  // script-src 'self'`.
  if (!done && !script_sources.empty()) {
    out += "; script-src";
    for (const auto& s : script_sources) out += " " + s;
  }
  return out;
}

std::string_view mime_type_for(std::string_view key) {
  struct Type {
    std::string_view extension, mime;
  };
  static constexpr Type types[] = {
      {".html", "text/html"},  {".js", "text/javascript"},  {".css", "text/css"},   {".png", "image/png"},
      {".svg", "image/svg+xml"}, {".ico", "image/x-icon"}, {".woff2", "font/woff2"}, {".woff", "font/woff"},
      {".ttf", "font/ttf"},    {".json", "application/json"}, {".wasm", "application/wasm"},
  };
  for (const auto& t : types)
    if (key.ends_with(t.extension)) return t.mime;
  return "application/octet-stream";
}

}  // namespace quorvane
