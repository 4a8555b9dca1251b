#include "storage/document_commands.hpp"

#include "core/ascii.hpp"
#include "platform/dialogs.hpp"
#include "storage/document_file.hpp"

namespace quorvane {
namespace {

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

// The length of the UTF-8 sequence starting at `i` and its code point; a
// byte that starts no valid sequence stands for itself.
std::size_t next_code_point(std::string_view text, std::size_t i, char32_t& c) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) {
    c = 0xFFFD;
    return 1;
  }
  c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      c = 0xFFFD;
      return 1;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  return length;
}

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

}  // namespace

const platform::FileFilter& markdown_filter() {
  static const platform::FileFilter filter{"Markdown", {"md", "markdown"}};
  return filter;
}

std::string sanitize_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    std::size_t length = next_code_point(text, i, c);
    if (is_reserved(c))
      out += '_';
    else
      out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string default_document_file_name(std::string_view name) {
  std::string safe = sanitize_file_name(name);
  auto trimmed = [](char c) { return c == ' ' || c == '.'; };
  std::size_t begin = 0, end = safe.size();
  while (begin < end && trimmed(safe[begin])) ++begin;
  while (end > begin && trimmed(safe[end - 1])) --end;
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
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;  // not a hierarchical path
  std::string path = percent_decode(rest);
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::expected<std::string, std::string> picked_item_path(const platform::PickedItem& item) {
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
    auto document = read_document(path);
    if (document)
      results.push_back({std::move(*document), std::nullopt});
    else
      results.push_back({std::nullopt, path + ": " + document.error()});
  }
  return results;
}

std::expected<Document, std::string> open_recent(const std::string& path) { return read_document(path); }

std::expected<std::vector<Document>, std::string> open_documents_blocking(platform::Dialogs& dialogs) {
  auto picks = dialogs.pick_files({markdown_filter(), true});
  if (!picks) return std::vector<Document>();
  return read_picked_files(*picks);
}

std::expected<std::optional<DocumentSaveResult>, std::string> save_document_blocking(platform::Dialogs& dialogs,
                                                                                     Store* store, Document document,
                                                                                     bool save_as,
                                                                                     const WallClock& clock) {
  std::string target;
  // Set when the name gets an extension the dialog never saw: its question
  // about replacing a file was about another name, so no file may be replaced.
  bool no_overwrite = false;
  if (!save_as && document.path) {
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
    if (!path_extension(target)) {
      target += ".md";
      no_overwrite = true;
    }
  }

  auto saved = write_document(std::move(document), target, no_overwrite);
  if (!saved) return std::unexpected(std::move(saved.error()));

  DocumentSaveResult result{std::move(*saved), std::nullopt};
  auto remembered = store ? store_remember_file(*store, result.document.path.value_or(target), clock)
                          : std::expected<void, std::string>(std::unexpected(std::string("the store is not open")));
  if (!remembered) result.warning = kRecentHistoryWarning + remembered.error();
  return result;
}

}  // namespace quorvane
