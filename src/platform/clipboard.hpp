#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace quorvane::platform {

// The clipboard items the rich paste reads.
enum class ClipboardFormat {
  unicode_text,      // little-endian UTF-16 units, normally ending in a NUL unit
  html_format,       // "HTML Format": a header with byte offsets, then the UTF-8 HTML
  rich_text_format,  // "Rich Text Format": the RTF bytes
};

// The clipboard opened for reading. Destroying it closes the clipboard again.
class ClipboardView {
 public:
  virtual ~ClipboardView() = default;
  // One item's whole memory block (which may extend past the data's own end),
  // valid while this view lives; nothing when the clipboard holds no such item.
  virtual std::optional<std::string_view> read(ClipboardFormat format) = 0;
};

// The system clipboard, only ever read. Opened from a blocking-pool thread:
// the owner of the content answers through the display, so reading it may wait
// (briefly, with a deadline), and the main loop must stay free meanwhile.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Null when the clipboard cannot be opened right now.
  virtual std::unique_ptr<ClipboardView> open() = 0;
};

}  // namespace quorvane::platform
