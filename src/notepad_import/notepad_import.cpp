/*
 * Imports the tabs that Windows Notepad keeps in its state folder as documents.
 * prepare_notepad_import lists the state files, groups them by tab key, copies each one it can
 * read into a new backup folder, and builds one document per tab from the record with the highest
 * sequence. It does not record the keys as imported; finish_notepad_import does that in a separate
 * call, merging them into a settings row that the next prepare reads to skip those tabs. A tab
 * that cannot be recovered becomes a warning, while a failed listing or backup ends the import
 * with an error.
 */
#include "notepad_import/notepad_import.hpp"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/app_data_folder.hpp"
#include "core/json_write.hpp"
#include "core/records_json.hpp"
#include "core/unicode_text.hpp"
#include "notepad_import/imported_document.hpp"
#include "notepad_import/tab_state.hpp"
#include "notepad_import/window_state.hpp"
#include "notepad_import/window_tab_order.hpp"
#include "platform/files.hpp"
#include "storage/document_file.hpp"
#include "storage/store.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr std::string_view kSelectImported = "SELECT payload FROM settings WHERE key='notepad_import'";
constexpr std::string_view kUpsertImported =
    "INSERT INTO settings(key,payload) VALUES('notepad_import',?1) ON CONFLICT(key) DO UPDATE SET "
    "payload=excluded.payload";
constexpr const char* kTabStateFolder = "Packages/Microsoft.WindowsNotepad_8wekyb3d8bbwe/LocalState/TabState";
constexpr const char* kBackupFolder = "notepad-import";
constexpr const char* kOrderWarning = "Saved Notepad tab order was unavailable; recovered tabs use filename order.";
constexpr const char* kTooLarge = "Recovery state is too large or unavailable";
constexpr const char* kClockBefore1970 = "second time provided was later than self";
constexpr std::size_t kKeyLength = 36;
constexpr int kListingFailuresInARow = 16;

// A missing row, a failed read or anything but an array of strings is the empty list.
std::vector<std::string> parse_imported_keys(const std::optional<std::string>& payload) {
  if (!payload) return {};
  // With exceptions turned off, malformed JSON yields a discarded value, which is not an array and
  // so falls into the check below.
  const Json value = Json::parse(*payload, nullptr, false);
  if (!value.is_array()) return {};
  std::vector<std::string> keys;
  keys.reserve(value.size());
  for (const Json& item : value) {
    if (!item.is_string()) return {};
    keys.push_back(item.get<std::string>());
  }
  return keys;
}

// Only a broken lock fails; a failed statement counts as no row.
std::optional<std::string> read_imported_payload(StoreConnection& db) {
  auto row = db.query_text(kSelectImported);
  return row ? std::move(*row) : std::nullopt;
}

// One directory entry, with its name in two forms: the repaired text serves for matching keys,
// while the unaltered file_name serves for sorting and for naming the backup copy, as repair could
// make two different names equal.
struct ListedEntry {
  std::string name;  // as text
  fs::path path;
  fs::path file_name;  // the name as the file system spells it
  std::uint64_t size = 0;
};

// The folder's entries sorted byte-wise by name, so that ties between files of
// one tab resolve the same way on every run. An entry whose size cannot be read
// stays, as too large. A read that fails is passed over and the listing goes
// on; one that keeps failing ends it, as it would never finish otherwise.
std::expected<std::vector<ListedEntry>, std::string> list_folder(const fs::path& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return std::unexpected(platform::os_error_text(errno));
  std::vector<ListedEntry> entries;
  int failures_in_a_row = 0;
  for (;;) {
    // readdir returns null both at the end and on failure, and only a failure sets errno, so a
    // value left from an earlier call would look like an error.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      // Counts failures in a row only: fifteen failures followed by an entry start again from
      // zero, while the sixteenth in a row ends the listing with the entries read so far.
      if (errno == 0 || ++failures_in_a_row == kListingFailuresInARow) break;
      continue;
    }
    failures_in_a_row = 0;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    fs::path path = folder / name;
    std::error_code size_error;
    const std::uintmax_t size = fs::file_size(path, size_error);
    entries.push_back({to_text_lossy(name), path, fs::path(name),
                       size_error ? std::numeric_limits<std::uint64_t>::max() : size});
  }
  std::sort(entries.begin(), entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
    return a.file_name.native() < b.file_name.native();
  });
  return entries;
}

bool is_key_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
}

// The tab key a tab-state file name carries, in its own case, or none.
std::optional<std::string_view> tab_key_of(std::string_view name) {
  if (name.size() < 4 || !name.ends_with(".bin")) return std::nullopt;
  const std::string_view stem = state_file_stem(name);
  // Checks only the length and the character set, not where the hyphens stand.
  if (stem.size() != kKeyLength || !std::all_of(stem.begin(), stem.end(), is_key_character)) return std::nullopt;
  return stem;
}

struct Candidate {
  std::vector<const ListedEntry*> files;  // in listing order
};

// The tab order that the window state files in the folder record. A folder that cannot be listed
// gives an empty order, which the caller turns into a warning rather than an error.
std::vector<std::string> window_tab_order_in(const fs::path& folder) {
  auto listed = list_folder(folder);
  if (!listed) return {};
  std::vector<ListedStateFile> files;
  files.reserve(listed->size());
  for (const ListedEntry& entry : *listed) files.push_back({entry.name, entry.path.string(), entry.size});
  return window_tab_order(files, [](const std::string& path) -> std::optional<std::string> {
    auto bytes = platform::read_at_most(path, max_window_state_bytes);
    // Two layers: the outer one is a failed read, the inner one a file over the limit. Either way
    // the file counts as unreadable here.
    if (!bytes || !*bytes) return std::nullopt;
    return std::move(**bytes);
  });
}

std::expected<std::string, std::string> unix_millis_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch < std::chrono::system_clock::duration::zero()) return std::unexpected(std::string(kClockBefore1970));
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

std::expected<fs::path, std::string> create_backup_folder() {
  auto app_data = app_data_folder();
  if (!app_data) return std::unexpected(std::string("unknown path"));
  auto millis = unix_millis_now();
  if (!millis) return std::unexpected(std::move(millis.error()));
  // Named by the time in milliseconds, so imports at different moments keep their backups apart.
  fs::path folder = *app_data / kBackupFolder / *millis;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(platform::os_error_text(error.value()));
  return folder;
}

// Written whole and flushed before it takes its name, so a backup is never half a file.
std::expected<void, std::string> write_backup_copy(const fs::path& folder, const fs::path& name,
                                                   std::string_view bytes) {
  auto file = platform::TempFile::create(folder.string(), "");
  if (!file) return std::unexpected(std::move(file.error()));
  if (auto written = file->write_all(bytes); !written) return written;
  if (auto synced = file->sync(); !synced) return synced;
  return file->commit((folder / name).string(), true);
}

std::optional<Document> read_imported_file(const std::string& path) {
  auto document = read_document(path);
  if (!document) return std::nullopt;
  return std::move(*document);
}

// Combines a tab's record with the file it names, if that can be read. Text in the record wins
// over the file's; an empty record takes the file's text only when the tab is unmodified, so a tab
// the user emptied stays empty. A Markdown file also lends its other document fields, but the id
// always comes from the tab key.
Document imported_document(std::string_view key, const TabStateRecord& record) {
  std::optional<Document> disk = record.path ? read_imported_file(*record.path) : std::nullopt;
  std::string text;
  if (!record.text.empty() || record.modified)
    text = to_lf_line_breaks(record.text);
  else if (disk)
    text = disk->markdown;
  // The text was copied out of disk above, so moving disk away here does not lose it.
  Document document = record.path && is_markdown_path(*record.path) && disk
                          ? std::move(*disk)
                          : build_imported_document(key, record.path, text);
  document.id = "notepad-" + std::string(key);
  // Reached, for example, by a tab with no path whose text is blank, as neither source gives a
  // name.
  if (document.name.empty()) document.name = "Imported note";
  document.markdown = std::move(text);
  return document;
}

}  // namespace

void serialize_notepad_import_result(std::string& out, const NotepadImportResult& result) {
  out += "{\"documents\":";
  serialize_documents(out, result.documents);
  out += ",\"keys\":";
  append_json_array(out, result.keys, [](std::string& o, const std::string& key) { append_json_string(o, key); });
  out += ",\"warnings\":";
  append_json_array(out, result.warnings, [](std::string& o, const std::string& text) { append_json_string(o, text); });
  out += ",\"backupFolder\":";
  append_json_nullable_string(out, result.backup_folder);
  out += '}';
}

// Finds the tabs still to be imported, backs up their state files and returns their documents,
// keys and warnings. With no state folder or no new tab the result is empty, not an error. Nothing
// is written to the store, so until finish_notepad_import records the keys, a later call offers
// the same tabs again unless they are open.
std::expected<NotepadImportResult, std::string> prepare_notepad_import(Store& store, bool force,
                                                                       const std::vector<std::string>& open_ids) {
  // Only the variable's presence counts, so even a value of "0" skips the import.
  if (std::getenv("QUORVANE_SKIP_NOTEPAD_IMPORT")) return NotepadImportResult{};
  const char* local_app_data = std::getenv("LOCALAPPDATA");
  if (!local_app_data) return NotepadImportResult{};
  const fs::path tab_state_folder = fs::path(local_app_data) / kTabStateFolder;
  std::error_code error;
  if (!fs::is_directory(tab_state_folder, error) || error) return NotepadImportResult{};

  auto payload = store.with(read_imported_payload);
  if (!payload) return std::unexpected(std::move(payload.error()));
  const std::vector<std::string> imported = parse_imported_keys(*payload);

  auto listing = list_folder(tab_state_folder);
  if (!listing) return std::unexpected(std::move(listing.error()));
  // Several files may belong to one tab. The candidates point into listing, which must therefore
  // stay alive and unchanged until the loop over the keys is done. The map keeps the keys sorted,
  // and std::less<> lets a string_view be looked up without making a string.
  std::map<std::string, Candidate, std::less<>> candidates;
  for (const ListedEntry& entry : *listing) {
    std::optional<std::string_view> key = tab_key_of(entry.name);
    if (!key) continue;
    if (!force && std::find(imported.begin(), imported.end(), *key) != imported.end()) continue;
    // Applies even when forced: force brings back tabs imported before, but not one whose document
    // is open, which would give two documents the same id.
    if (std::find(open_ids.begin(), open_ids.end(), "notepad-" + std::string(*key)) != open_ids.end()) continue;
    auto found = candidates.find(*key);
    if (found == candidates.end()) found = candidates.emplace(std::string(*key), Candidate{}).first;
    found->second.files.push_back(&entry);
  }
  // Returns before the backup folder is made, so a run with nothing to import leaves no empty
  // folder behind.
  if (candidates.empty()) return NotepadImportResult{};

  auto backup_folder = create_backup_folder();
  if (!backup_folder) return std::unexpected(std::move(backup_folder.error()));
  NotepadImportResult result;
  result.backup_folder = to_text_lossy(backup_folder->native());

  const std::vector<std::string> tab_order = window_tab_order_in(tab_state_folder.parent_path() / "WindowState");
  std::vector<std::string> keys;
  for (const auto& [key, candidate] : candidates) keys.push_back(key);
  keys = order_tab_keys(std::move(keys), tab_order);
  if (tab_order.empty()) result.warnings.emplace_back(kOrderWarning);

  for (const std::string& key : keys) {
    std::optional<TabStateRecord> best;
    std::string reason;
    // Tries all the files of the tab, not just the first that parses. A failure only sets the
    // reason, which is reported if no file succeeds; with several failures the last one is kept.
    for (const ListedEntry* file : candidates.find(key)->second.files) {
      std::error_code size_error;
      const std::uintmax_t size = fs::file_size(file->path, size_error);
      // Asks for the size again, since the listing's figure may be out of date by now.
      if (size_error || size > max_tab_state_bytes) {
        reason = kTooLarge;
        continue;
      }
      // Capped again while reading: the file may have grown since its size was asked.
      auto read = platform::read_at_most(file->path.string(), max_tab_state_bytes);
      if (!read) {
        reason = std::move(read.error());
        continue;
      }
      if (!*read) {
        reason = kTooLarge;
        continue;
      }
      const std::string& bytes = **read;
      // Copied before parsing, so a file that cannot be parsed is still in the backup. A failed
      // copy ends the whole import, so no document is returned without its state file having been
      // backed up.
      if (auto copied = write_backup_copy(*backup_folder, file->file_name, bytes); !copied)
        return std::unexpected(std::move(copied.error()));
      auto record = parse_tab_state(bytes);
      if (!record) {
        reason = std::move(record.error());
        continue;
      }
      // Strictly greater, so on a tie the file listed first stays: sequences 3, 7, 7 select the
      // second file.
      if (!best || record->sequence > best->sequence) best = std::move(*record);
    }
    if (!best) {
      result.warnings.push_back("Tab " + key + ": " + reason);
      continue;
    }
    // Documents and keys grow together, so equal positions belong to the same tab; a tab that only
    // gave a warning is in neither.
    result.documents.push_back(imported_document(key, *best));
    result.keys.push_back(key);
  }
  return result;
}

// The stored keys followed by the new ones not yet among them, as a JSON array: stored ["a","b"]
// with new b, c gives ["a","b","c"]. A missing row counts as an empty list, unlike a failed read.
std::expected<std::string, std::string> merged_imported_keys(
    const std::expected<std::optional<std::string>, std::string>& stored, const std::vector<std::string>& keys) {
  // Rewriting the row after a failed read would forget every tab imported before.
  if (!stored) return std::unexpected(stored.error());
  std::vector<std::string> recorded = parse_imported_keys(*stored);
  for (const std::string& key : keys)
    if (std::find(recorded.begin(), recorded.end(), key) == recorded.end()) recorded.push_back(key);
  std::string payload;
  append_json_array(payload, recorded, [](std::string& o, const std::string& key) { append_json_string(o, key); });
  return payload;
}

std::expected<void, std::string> finish_notepad_import(Store& store, const std::vector<std::string>& keys) {
  // Reads and writes inside one store.with call, so that the row is merged with its current
  // contents instead of the copy prepare_notepad_import read earlier.
  return store.with([&keys](StoreConnection& db) -> std::expected<void, std::string> {
    auto payload = merged_imported_keys(db.query_text(kSelectImported), keys);
    if (!payload) return std::unexpected(std::move(payload.error()));
    return db.execute(kUpsertImported, {std::string_view(*payload)});
  });
}

}  // namespace quorvane
