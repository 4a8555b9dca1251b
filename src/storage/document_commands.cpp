/*
 * Carries out the open and save commands between the platform dialogs and the document reader and
 * writer, with the name and URL helpers they need. Opening turns picks into paths and paths into
 * documents; a picked batch stops at its first failure, while launch paths get a result apiece.
 * Saving settles the target first, from the document's own path or the dialog, then writes it,
 * with a journal if a store is given, and only then updates recent history. A cancelled save is a
 * success holding no result, not an error.
 */
#include "storage/document_commands.hpp"

#include <filesystem>
#include <system_error>

#include "core/ascii.hpp"
#include "core/unicode_text.hpp"
#include "platform/dialogs.hpp"
#include "storage/document_file.hpp"
#include "storage/save_journal.hpp"

namespace quorvane {
namespace {

// Takes a decoded scalar, not a byte: 0x80 to 0x9F also occur as UTF-8 continuation bytes, so a
// bytewise test would break letters such as U+00C9, stored as C3 89.
bool is_reserved(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

// Checks the form of a scheme, not which one it is: a letter first, then letters, digits, "+", "-"
// or ".".
bool is_scheme(std::string_view scheme) {
  if (scheme.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(scheme.front())) return false;
  for (char c : scheme)
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  return true;
}

bool is_localhost(std::string_view host) {
  return host.empty() || ascii_iequals(host, "localhost");
}

// Whether something other than a folder has this name; a name that cannot be
// checked counts as free (the no-overwrite write then refuses it if taken).
bool name_taken(const std::string& path) {
  std::error_code error;
  // The link itself is examined, not what it points to, so a dangling symbolic link still counts
  // as taken.
  auto status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

platform::ConfirmDialogOptions replace_question(std::string_view path) {
  std::string name(path_file_name(path).value_or(path));
  return {"\u201c" + name + "\u201d already exists. Do you want to replace it?", "Replace"};
}

const platform::FileFilter& markdown_filter() {
  static const platform::FileFilter filter{"Markdown", {"md", "markdown"}};
  return filter;
}

std::string sanitize_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // An ill-formed byte is no character of the nine and stays as it is.
    const Scalar c = decode_utf8_at(text, i);
    if (is_reserved(c.value))
      out += '_';
    else
      out.append(text.substr(i, c.length));
    // Steps by whole scalars, so a reserved one stored in two bytes, such as U+0085, becomes a
    // single "_".
    i += c.length;
  }
  return out;
}

std::string default_document_file_name(std::string_view name) {
  std::string safe = sanitize_file_name(name);
  auto trimmed = [](char c) { return c == ' ' || c == '.'; };
  std::size_t begin = 0, end = safe.size();
  while (begin < end && trimmed(safe[begin])) ++begin;
  while (end > begin && trimmed(safe[end - 1])) --end;
  // Trimming comes before the fallback and the extension: " ..notes/v1. " becomes "notes_v1.md",
  // "..." becomes "Untitled.md", and ".md" loses its dot and ends as "md.md".
  std::string file = safe.substr(begin, end - begin);
  if (file.empty()) file = "Untitled";
  if (!ascii_iends_with(file, ".md") && !ascii_iends_with(file, ".markdown")) file += ".md";
  return file;
}

std::optional<std::string> file_url_to_path(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || !is_scheme(url.substr(0, colon))) return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  rest = rest.substr(0, rest.find_first_of("?#"));  // query and fragment name no part of the file
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    auto slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    if (!is_localhost(host)) return std::nullopt;
    // A URL that ends after its host leaves an empty rest, refused just below; substr at npos
    // would throw.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;  // not a hierarchical path
  std::string path = percent_decode(rest);
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::expected<std::string, std::string> picked_item_path(const platform::PickedItem& item) {
  // A path passes through as it came, without a UTF-8 check; the save command makes its own.
  if (item.kind == platform::PickedItem::Kind::path) return item.text;
  auto path = file_url_to_path(item.text);
  if (!path) return std::unexpected(std::string(kNotAPath));
  return std::move(*path);
}

std::expected<std::vector<Document>, std::string> read_picked_files(const std::vector<platform::PickedItem>& items) {
  std::vector<Document> documents;
  documents.reserve(items.size());
  for (const auto& item : items) {
    auto path = picked_item_path(item);
    if (!path) return std::unexpected(std::move(path.error()));
    auto document = read_document(*path);
    if (!document) return std::unexpected(std::move(document.error()));
    documents.push_back(std::move(*document));
  }
  return documents;
}

std::vector<LaunchFileResult> read_launch_documents(const std::vector<std::string>& paths) {
  std::vector<LaunchFileResult> results;
  results.reserve(paths.size());
  for (const auto& path : paths) {
    // Reads with the original bytes of the path; the lossy text form serves the message alone.
    auto document = read_document(path);
    if (document)
      results.push_back({std::move(*document), std::nullopt});
    else
      results.push_back({std::nullopt, to_text_lossy(path) + ": " + document.error()});
  }
  return results;
}

std::expected<Document, std::string> open_recent(const std::string& path) { return read_document(path); }

std::expected<std::vector<Document>, std::string> open_documents_blocking(platform::Dialogs& dialogs) {
  auto picks = dialogs.pick_files({markdown_filter(), true});
  // No picks is a success with an empty list, not an error.
  if (!picks) return std::vector<Document>();
  return read_picked_files(*picks);
}

std::expected<std::optional<DocumentSaveResult>, std::string> save_document_blocking(platform::Dialogs& dialogs,
                                                                                     Store* store, Document document,
                                                                                     bool save_as,
                                                                                     const WallClock& clock) {
  std::string target;
  // Set when the name gets an extension the dialog never saw and no file of
  // the new name was there to ask about: a file appearing meanwhile is kept.
  bool no_overwrite = false;
  // A document without a path goes to the dialog even for a plain save.
  if (!save_as && document.path) {
    // A copy, because the document is moved into the write while the target is still in use.
    target = *document.path;
  } else {
    platform::SaveDialogOptions options{markdown_filter(), default_document_file_name(document.name), std::nullopt,
                                        "md"};
    if (document.path)
      if (auto folder = path_folder(*document.path); folder && !folder->empty()) options.start_folder = *folder;
    auto picked = dialogs.pick_save_file(options);
    if (!picked) return std::nullopt;
    auto path = picked_item_path(*picked);
    if (!path) return std::unexpected(std::move(path.error()));
    target = std::move(*path);
    if (!is_valid_utf8(target)) return std::unexpected(std::string(kSavePathNotText));
    // Any extension counts here: "notes" becomes "notes.md", while "notes.txt" stays as typed and
    // is left for write_document to refuse. A lone ".md" has no extension and becomes ".md.md".
    if (!path_extension(target)) {
      target += ".md";
      // The dialog asked about the name as typed, not this one.
      if (name_taken(target)) {
        // A yes leaves no_overwrite false, so the write may replace the file.
        if (!dialogs.confirm(replace_question(target))) return std::nullopt;
      } else {
        no_overwrite = true;
      }
    }
  }

  // Declared outside the call because write_document gets only a pointer to it; without a store
  // that pointer is null.
  std::optional<StoreSaveJournal> journal;
  if (store) journal.emplace(*store);
  auto saved = write_document(std::move(document), target, no_overwrite, journal ? &*journal : nullptr);
  if (!saved) return std::unexpected(std::move(saved.error()));

  DocumentSaveResult result{std::move(*saved), std::nullopt};
  // The file is already written here, so a history failure becomes a warning in a successful
  // result.
  auto remembered = store ? store_remember_file(*store, result.document.path.value_or(target), clock)
                          : std::expected<void, std::string>(std::unexpected(std::string("the store is not open")));
  if (!remembered) result.warning = kRecentHistoryWarning + remembered.error();
  return result;
}

}  // namespace quorvane
