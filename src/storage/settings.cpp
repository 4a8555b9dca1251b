/*
 * Keeps two JSON values, appearance and search options, as text payloads in one settings table row
 * each. A load copies the text out under the store's lock and parses it after the lock is
 * released. Appearance saves merge a checked patch into the stored object and announce the result
 * to the windows; search saves replace the whole value unchecked and announce nothing.
 */
#include "storage/settings.hpp"

#include <algorithm>
#include <optional>

#include "core/json_write.hpp"
#include "platform/shell.hpp"
#include "storage/store.hpp"
#include "storage/stored_json.hpp"

namespace quorvane {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kSelectAppearance = "SELECT payload FROM settings WHERE key='appearance'";
// The key is the table's primary key, so the first save inserts the row and later ones replace its
// whole payload.
constexpr std::string_view kUpsertAppearance =
    "INSERT INTO settings(key,payload) VALUES('appearance',?1) ON CONFLICT(key) DO UPDATE SET "
    "payload=excluded.payload";
constexpr std::string_view kSelectSearch = "SELECT payload FROM settings WHERE key='search'";
constexpr std::string_view kUpsertSearch =
    "INSERT INTO settings(key,payload) VALUES('search',?1) ON CONFLICT(key) DO UPDATE SET payload=excluded.payload";

// The comparison is case-sensitive: "zoom" is found, "Zoom" is not.
bool is_appearance_setting(std::string_view name) {
  return std::find(kAppearanceSettingNames.begin(), kAppearanceSettingNames.end(), name) !=
         kAppearanceSettingNames.end();
}

std::string compact(const Json& value) {
  std::string out;
  append_json_value(out, value);
  return out;
}

// Reads one payload under the lock; the parse happens after it is released.
std::expected<std::optional<std::string>, std::string> read_payload(Store& store, std::string_view sql) {
  return store.with([sql](StoreConnection& db) { return db.query_text(sql); });
}

}  // namespace

std::expected<Json, std::string> load_appearance(Store& store) {
  auto payload = read_payload(store, kSelectAppearance);
  if (!payload) return std::unexpected(std::move(payload.error()));
  // The outer layer was a failed query, handled above; the inner one is a missing row, which is no
  // error.
  if (!*payload) return Json::object();
  return read_stored_json(**payload);
}

std::expected<Json, std::string> save_appearance(platform::Shell& shell, Store& store, const Json& patch) {
  if (!patch.is_object()) return std::unexpected(std::string("Appearance changes must be an object."));
  // The read, the merge and the write share one hold of the lock, so saves
  // from several windows apply one on top of the other.
  auto merged = store.with([&patch](StoreConnection& db) -> std::expected<Json, std::string> {
    auto payload = db.query_text(kSelectAppearance);
    if (!payload) return std::unexpected(std::move(payload.error()));
    Json stored = Json::object();
    if (*payload) {
      auto parsed = read_stored_json(**payload);
      if (!parsed) return std::unexpected(std::move(parsed.error()));
      // A stored value that is not an object cannot take members, so the save stops and leaves the
      // row as it was.
      if (!parsed->is_object()) return std::unexpected(std::string("Stored appearance settings are invalid."));
      stored = std::move(*parsed);
    }
    // nlohmann's objects are ordered by name, so this walk is in byte order.
    for (const auto& [name, value] : patch.items()) {
      // Nothing is written until the walk is over, so one unknown name drops the whole patch, the
      // names accepted before it included.
      if (!is_appearance_setting(name)) return std::unexpected(std::string("Unknown appearance setting."));
      // A null in the patch is stored as null and does not remove the name; a nested object
      // replaces the old one whole.
      stored[name] = value;
    }
    if (auto written = db.execute(kUpsertAppearance, {compact(stored)}); !written)
      return std::unexpected(std::move(written.error()));
    return stored;
  });
  if (!merged) return merged;
  // Reached only once the write has succeeded, so no window hears of a change that was not stored.
  shell.emit_all(kAppearanceEvent, *merged);
  return merged;
}

std::expected<Json, std::string> load_search_settings(Store& store) {
  auto payload = read_payload(store, kSelectSearch);
  if (!payload) return std::unexpected(std::move(payload.error()));
  if (!*payload) return Json(nullptr);
  return read_stored_json(**payload);
}

std::expected<void, std::string> save_search_settings(Store& store, const Json& settings) {
  // Serialised before the lock is taken. The string has to outlive the call, because the statement
  // binds a view of it and not a copy.
  std::string payload = compact(settings);
  return store.with([&payload](StoreConnection& db) { return db.execute(kUpsertSearch, {payload}); });
}

}  // namespace quorvane
