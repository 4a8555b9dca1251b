#include "storage/document_file.hpp"

#include <algorithm>
#include <future>
#include <vector>

#include "core/ascii.hpp"
#include "core/unicode_text.hpp"
#include "platform/files.hpp"
#include "platform/sha256.hpp"
#include "storage/document_reader.hpp"
#include "storage/document_text.hpp"
#include "storage/fill_progress.hpp"
#include "storage/save_journal.hpp"

namespace quorvane {

namespace {

constexpr std::string_view extension_message = "Choose a Markdown filename ending in .md or .markdown.";
constexpr std::string_view folder_message = "Choose a valid folder.";
constexpr std::string_view unavailable_prefix = "The original file is unavailable. Use Save As to keep your work. ";
constexpr std::string_view changed_message =
    "This file changed outside Quorvane. Use Save As to save your work separately without overwriting those "
    "changes.";

std::unexpected<std::string> failure(std::string_view text) { return std::unexpected(std::string(text)); }

bool has_markdown_extension(std::string_view target) {
  auto extension = path_extension(target);
  return extension && is_markdown_extension(*extension);
}

// The canonical form when the path resolves, else the path as given.
std::string identity_of(const std::string& path) {
  auto canonical = platform::canonical_path(path);
  return canonical ? *canonical : path;
}

// Whether the file a save makes would have a path the page can hold: the
// target as given, the file it resolves to, and the folder it lands in.
bool save_path_is_text(const std::string& target, const std::string& target_identity) {
  if (!is_valid_utf8(target) || !is_valid_utf8(target_identity)) return false;
  auto folder = path_folder(target);
  if (!folder) return true;  // refused as no folder when staged
  auto resolved = platform::canonical_path(folder->empty() ? std::string(".") : *folder);
  return !resolved || is_valid_utf8(*resolved);
}

// From this size on, the disk check and the hashing of the new bytes each run
// on a helper thread beside the writing: SHA-256 alone takes about as long as
// writing and flushing. Smaller documents stay on the caller's thread.
constexpr std::size_t parallel_from = 1 << 20;
constexpr std::size_t chunk_size = 1 << 20;

// The revision of the file now at `path`, read in pieces.
std::expected<std::string, std::string> revision_on_disk(const std::string& path) {
  auto file = platform::RegularFile::open(path);
  if (!file) return std::unexpected(file.error());
  platform::Sha256 hash;
  std::vector<char> buffer(std::min(chunk_size, std::max<std::size_t>(file->size_at_open(), 64 * 1024)));
  for (;;) {
    auto got = file->read(buffer.data(), buffer.size());
    if (!got) return std::unexpected(got.error());
    hash.update({buffer.data(), *got});
    if (*got < buffer.size()) return hash.hex();
  }
}

// Whether the target is the document's own file with a known revision.
bool is_own_file(const Document& document, const std::string& target_identity) {
  return document.path && document.disk_revision &&
         platform::same_path(identity_of(*document.path), target_identity);
}

// Refuses to overwrite the document's own file when its bytes on disk are no
// longer those the document last read or wrote.
std::expected<void, std::string> check_unchanged_on_disk(const Document& document, const std::string& target,
                                                         bool own_file) {
  if (!own_file) return {};
  auto current = revision_on_disk(target);
  if (!current) return std::unexpected(std::string(unavailable_prefix) + current.error());
  if (*current != *document.disk_revision) return failure(changed_message);
  return {};
}

// Whether the bytes read back as the document's encoding and line ending.
bool bytes_match_styles(std::string_view bytes, const Document& document) {
  auto decoded = decode_document_bytes(bytes);
  return decoded && decoded->encoding == document.encoding && decoded->line_ending == document.line_ending;
}

// The page holds LF breaks only and one line ending for the whole text, so
// writing an unchanged document's text again would rewrite a file that mixes
// CRLF and LF, or one the serialiser spells otherwise. Such a document keeps
// the bytes of the file it came from, while that file still has them and the
// document asks for the encoding and line ending they have. Over its own
// file, bytes that are gone or changed fail as the disk check would.
std::expected<std::optional<std::string>, std::string> kept_bytes(const Document& document,
                                                                  const std::string& target, bool own_file) {
  if (is_modified(document) || !document.path || !document.disk_revision) return std::nullopt;
  auto bytes = platform::read_all(own_file ? target : *document.path);
  if (bytes && disk_revision(*bytes) == *document.disk_revision)
    return bytes_match_styles(*bytes, document) ? std::optional(std::move(*bytes)) : std::nullopt;
  if (!own_file) return std::nullopt;
  if (!bytes) return std::unexpected(std::string(unavailable_prefix) + bytes.error());
  return failure(changed_message);
}

// The new bytes in a temporary file beside the target, flushed to disk.
std::expected<platform::TempFile, std::string> stage(const std::string& target, std::string_view mark,
                                                     std::string_view body, platform::HiddenNameNotice notice) {
  auto folder = path_folder(target);
  if (!folder) return failure(folder_message);
  auto temp = platform::TempFile::create(*folder, target, std::move(notice));
  if (!temp) return std::unexpected("Could not prepare the save: " + temp.error());
  if (auto written = temp->write_all(mark); !written) return std::unexpected(std::move(written.error()));
  if (auto written = temp->write_all(body); !written) return std::unexpected(std::move(written.error()));
  if (auto flushed = temp->sync(); !flushed) return std::unexpected(std::move(flushed.error()));
  return temp;
}

}  // namespace

std::string disk_revision(std::string_view bytes) { return platform::sha256_hex(bytes); }

std::string replace_document_error(std::string_view cause) {
  return "Could not save the document. The previous file was kept: " + std::string(cause);
}

std::string create_document_error(std::string_view cause) {
  return "Could not create the document without overwriting another file: " + std::string(cause);
}

std::optional<std::string_view> path_file_name(std::string_view path) {
  // Trailing separators and "." components do not name anything.
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (!path.ends_with("/.")) break;
    path.remove_suffix(1);
  }
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

std::optional<std::string_view> path_extension(std::string_view path) {
  auto name = path_file_name(path);
  if (!name) return std::nullopt;
  auto dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::optional<std::string> path_folder(std::string_view path) {
  auto name = path_file_name(path);
  if (!name) return std::nullopt;
  std::string_view folder = path.substr(0, static_cast<std::size_t>(name->data() - path.data()));
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return std::string(folder);
}

std::expected<Document, std::string> read_document(const std::string& path) {
  auto canonical = platform::canonical_path(path);
  if (!canonical) return std::unexpected(kCouldNotOpen + canonical.error());
  if (!is_valid_utf8(*canonical)) return failure(kPathNotText);
  auto text = read_file_text(*canonical);
  if (!text) return std::unexpected(std::move(text.error()));

  Document document;
  document.name = std::string(path_file_name(*canonical).value_or(""));
  document.path = std::move(*canonical);
  document.markdown = std::move(text->markdown);
  document.saved_markdown = std::move(text->saved_markdown);
  document.encoding = std::move(text->encoding);
  document.saved_line_ending = text->line_ending;
  document.line_ending = std::move(text->line_ending);
  document.disk_revision = std::move(text->revision);
  return document;
}

std::expected<Document, std::string> write_document(const Document& document, const std::string& target,
                                                    bool no_overwrite, SaveJournal* journal) {
  return write_document(Document(document), target, no_overwrite, journal);
}

std::expected<Document, std::string> write_document(Document&& document, const std::string& target,
                                                    bool no_overwrite, SaveJournal* journal) {
  if (!has_markdown_extension(target)) return failure(extension_message);
  const bool parallel = document.markdown.size() >= parallel_from;
  const std::string target_identity = identity_of(target);
  if (!save_path_is_text(target, target_identity)) return failure(kSavePathNotText);
  const bool own_file = is_own_file(document, target_identity);

  // Recorded each time the new bytes are about to get a hidden name, before
  // the file system has it: at the commit, or at once where unnamed files are
  // not supported.
  std::optional<SaveRecord> record;
  if (journal && !document.id.empty())
    record = SaveRecord{document.id, target_identity,
                        own_file ? document.disk_revision : std::nullopt, std::nullopt, std::nullopt};
  platform::HiddenNameNotice notice;
  if (record)
    notice = [&record, journal](const std::string& hidden) {
      record->temporary = platform::absolute_path(hidden);
      journal->record(*record);
    };

  auto kept = kept_bytes(document, target, own_file);
  if (!kept) return std::unexpected(std::move(kept.error()));
  // A large document's file on disk is checked while the new bytes go to the
  // temporary file, a small one's before anything is written; nothing reaches
  // the target unless the check passed.
  using Check = decltype(check_unchanged_on_disk(document, target, own_file));
  std::future<Check> unchanged;
  if (*kept) {
    // Checked as its bytes were read.
  } else if (parallel) {
    unchanged = run_beside(true, [&] { return check_unchanged_on_disk(document, target, own_file); });
  } else if (auto check = check_unchanged_on_disk(document, target, own_file); !check) {
    return std::unexpected(std::move(check.error()));
  }

  std::string converted;
  std::string_view mark;
  std::string_view body = document.markdown;
  if (*kept) {
    body = **kept;
  } else if (auto verbatim = verbatim_mark(document.markdown, document.encoding, document.line_ending)) {
    mark = *verbatim;
  } else {
    converted = encode_document_text(document.markdown, document.encoding, document.line_ending);
    body = converted;
  }
  auto hashed = run_beside(parallel && !*kept, [&] {
    if (*kept) return *document.disk_revision;
    platform::Sha256 hash;
    hash.update(mark);
    hash.update(body);
    return hash.hex();
  });
  auto staged = stage(target, mark, body, std::move(notice));

  if (unchanged.valid())
    if (auto check = unchanged.get(); !check) return std::unexpected(std::move(check.error()));
  if (!staged) return std::unexpected(std::move(staged.error()));
  std::string revision = hashed.get();
  if (record) {
    record->written = revision;
    // Already named: the record learns the bytes before the rename.
    if (record->temporary) journal->record(*record);
  }
  if (auto committed = staged->commit(target, !no_overwrite); !committed) {
    if (record && record->temporary) {
      { platform::TempFile dropped = std::move(*staged); }  // its hidden name goes first
      journal->forget(record->document);
    }
    return std::unexpected(no_overwrite ? create_document_error(committed.error())
                                        : replace_document_error(committed.error()));
  }

  // The file is saved whatever follows: a target that no longer resolves
  // (removed or renamed at once by someone else) is reported by its absolute
  // path rather than as a failed save.
  auto canonical = platform::canonical_path(target);

  Document saved = std::move(document);
  saved.path = canonical ? std::move(*canonical) : platform::absolute_path(target);
  saved.name = std::string(path_file_name(target).value_or(""));
  saved.saved_markdown = saved.markdown;
  saved.saved_line_ending = saved.line_ending;
  saved.disk_revision = std::move(revision);
  return saved;
}

}  // namespace quorvane
