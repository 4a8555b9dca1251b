#include "storage/recent_files.hpp"

#include "core/unicode_text.hpp"
#include "storage/store.hpp"

namespace quorvane {
namespace {

constexpr std::string_view kUpsert =
    "INSERT INTO recent_files(path,opened_at) VALUES(?1,?2) ON CONFLICT(path) DO UPDATE SET "
    "opened_at=excluded.opened_at";
constexpr std::string_view kSelect = "SELECT path FROM recent_files ORDER BY opened_at DESC,path";
constexpr std::string_view kDelete = "DELETE FROM recent_files";

}  // namespace

std::expected<std::int64_t, std::string> unix_time_millis(std::chrono::system_clock::time_point time) {
  auto since = time.time_since_epoch();
  if (since < std::chrono::system_clock::duration::zero())
    return std::unexpected(std::string("second time provided was later than self"));
  // Non-negative, so the cast's truncation drops the sub-millisecond rest.
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

std::expected<void, std::string> store_remember_file(Store& store, std::string_view path, const WallClock& clock) {
  auto now = unix_time_millis(clock ? clock() : std::chrono::system_clock::now());
  if (!now) return std::unexpected(std::move(now.error()));
  return store.with([path, millis = *now](StoreConnection& db) { return db.execute(kUpsert, {path, millis}); });
}

std::expected<std::vector<std::string>, std::string> recent_files(Store& store) {
  auto paths = store.with([](StoreConnection& db) { return db.query_texts(kSelect); });
  // A row that is no text (written by hand, or by an older build) cannot be
  // answered to the page; it must not hide every other row.
  if (paths) std::erase_if(*paths, [](const std::string& path) { return !is_valid_utf8(path); });
  return paths;
}

std::expected<void, std::string> clear_recent_files(Store& store) {
  return store.with([](StoreConnection& db) { return db.execute(kDelete); });
}

}  // namespace quorvane
