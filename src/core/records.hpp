#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// One open document, as host, pages and store exchange it.
struct Document {
  std::string id;
  std::optional<std::string> path;
  std::string name;
  std::string markdown;
  std::string saved_markdown;
  std::string encoding;
  std::string line_ending;
  std::optional<std::string> saved_line_ending;
  std::optional<std::string> disk_revision;

  bool operator==(const Document&) const = default;
};

// A window's placement in physical pixels.
struct Layout {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;

  bool operator==(const Layout&) const = default;
};

// One window's tabs.
struct Session {
  std::vector<Document> documents;
  std::string active_id;
  std::optional<Layout> layout;

  bool operator==(const Session&) const = default;
};

// One tab as other windows see it.
struct TabInfo {
  std::string id;
  std::string name;

  bool operator==(const TabInfo&) const = default;
};

struct DocumentSaveResult {
  Document document;
  std::optional<std::string> warning;
};

struct LaunchFileResult {
  std::optional<Document> document;
  std::optional<std::string> error;
};

// Modified: the texts differ, or a saved line ending is known and differs.
inline bool is_modified(const Document& d) {
  return d.markdown != d.saved_markdown || (d.saved_line_ending && *d.saved_line_ending != d.line_ending);
}

}  // namespace quorvane
