#include "storage/document_file.hpp"

#include "platform/files.hpp"
#include "platform/sha256.hpp"
#include "storage/document_text.hpp"

namespace quorvane {

namespace {

constexpr std::string_view extension_message = "Choose a Markdown filename ending in .md or .markdown.";
constexpr std::string_view folder_message = "Choose a valid folder.";
constexpr std::string_view unavailable_prefix = "The original file is unavailable. Use Save As to keep your work. ";
constexpr std::string_view changed_message =
    "This file changed outside Quorvane. Use Save As to save your work separately without overwriting those "
    "changes.";

std::unexpected<std::string> failure(std::string_view text) { return std::unexpected(std::string(text)); }

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool has_markdown_extension(std::string_view target) {
  auto extension = path_extension(target);
  return extension && (ascii_iequals(*extension, "md") || ascii_iequals(*extension, "markdown"));
}

// The canonical form when the path resolves, else the path as given.
std::string identity_of(const std::string& path) {
  auto canonical = platform::canonical_path(path);
  return canonical ? *canonical : path;
}

// Refuses to overwrite the document's own file when its bytes on disk are no
// longer those the document last read or wrote.
std::expected<void, std::string> check_unchanged_on_disk(const Document& document, const std::string& target) {
  if (!document.path || !document.disk_revision) return {};
  if (!platform::same_path(identity_of(*document.path), identity_of(target))) return {};
  auto current = platform::read_all(target);
  if (!current) return std::unexpected(std::string(unavailable_prefix) + current.error());
  if (disk_revision(*current) != *document.disk_revision) return failure(changed_message);
  return {};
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
  if (!canonical) return std::unexpected("Could not open the document: " + canonical.error());
  auto bytes = platform::read_all(*canonical);
  if (!bytes) return std::unexpected(bytes.error());
  std::string revision = disk_revision(*bytes);
  auto decoded = decode_document_bytes(std::move(*bytes));
  if (!decoded) return std::unexpected(decoded.error());

  Document document;
  document.name = std::string(path_file_name(*canonical).value_or(""));
  document.path = std::move(*canonical);
  document.saved_markdown = decoded->text;
  document.markdown = std::move(decoded->text);
  document.encoding = std::move(decoded->encoding);
  document.saved_line_ending = decoded->line_ending;
  document.line_ending = std::move(decoded->line_ending);
  document.disk_revision = std::move(revision);
  return document;
}

std::expected<Document, std::string> write_document(const Document& document, const std::string& target,
                                                    bool no_overwrite) {
  if (!has_markdown_extension(target)) return failure(extension_message);
  if (auto unchanged = check_unchanged_on_disk(document, target); !unchanged)
    return std::unexpected(std::move(unchanged.error()));

  std::string bytes = encode_document_text(document.markdown, document.encoding, document.line_ending);

  auto folder = path_folder(target);
  if (!folder) return failure(folder_message);
  auto temp = platform::TempFile::create(*folder, target);
  if (!temp) return std::unexpected("Could not prepare the save: " + temp.error());
  if (auto written = temp->write_all(bytes); !written) return std::unexpected(std::move(written.error()));
  if (auto flushed = temp->sync(); !flushed) return std::unexpected(std::move(flushed.error()));
  if (auto committed = temp->commit(target, !no_overwrite); !committed)
    return std::unexpected(no_overwrite ? create_document_error(committed.error())
                                        : replace_document_error(committed.error()));

  // The file is saved whatever follows: a target that no longer resolves
  // (removed or renamed at once by someone else) is reported by its absolute
  // path rather than as a failed save.
  auto canonical = platform::canonical_path(target);

  Document saved;
  saved.id = document.id;
  saved.path = canonical ? std::move(*canonical) : platform::absolute_path(target);
  saved.name = std::string(path_file_name(target).value_or(""));
  saved.markdown = document.markdown;
  saved.saved_markdown = document.markdown;
  saved.encoding = document.encoding;
  saved.line_ending = document.line_ending;
  saved.saved_line_ending = document.line_ending;
  saved.disk_revision = disk_revision(bytes);
  return saved;
}

}  // namespace quorvane
