// The "HTML Format" block: the envelope's offsets always mark the HTML it was
// made from, and any clipboard block yields a fragment inside it or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "clipboard/rich_clipboard.hpp"
#include "platform/html_format_envelope.hpp"

namespace {

using quorvane::platform::ClipboardFormat;

class BlockView : public quorvane::platform::ClipboardView {
 public:
  // Keeps a view and not a copy, so the fuzz input must outlive the clipboard and its views.
  explicit BlockView(std::string_view block) : block_(block) {}
  std::optional<std::string_view> read(ClipboardFormat format) override {
    if (format == ClipboardFormat::html_format) return block_;
    // The explicit length keeps the zero bytes, which a plain literal conversion would cut at. The
    // four bytes are two little-endian UTF-16 units: x and a terminator.
    if (format == ClipboardFormat::unicode_text) return std::string_view("x\0\0\0", 4);
    return std::nullopt;
  }

 private:
  std::string_view block_;
};

class BlockClipboard : public quorvane::platform::Clipboard {
 public:
  explicit BlockClipboard(std::string_view block) : block_(block) {}
  std::unique_ptr<quorvane::platform::ClipboardView> open() override { return std::make_unique<BlockView>(block_); }

 private:
  std::string_view block_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string block = platform::html_format_envelope(bytes);
  const auto start = parse_fragment_offset(block, "StartFragment:");
  const auto end = parse_fragment_offset(block, "EndFragment:");
  // Order and bounds are checked before the comparison, because compare throws when the start lies
  // past the end of the block.
  if (!start || !end || *start > *end || *end > block.size()) std::abort();
  if (block.compare(*start, *end - *start, bytes) != 0) std::abort();

  (void)parse_fragment_offset(bytes, "StartFragment:");
  BlockClipboard clipboard(bytes);
  // Having no content is a valid outcome, and so is empty HTML. Anything else must occur as one
  // unbroken run in the input, so invented or stitched text aborts.
  if (const auto content = read_rich_clipboard(clipboard, "x"))
    if (!content->html.empty() && bytes.find(content->html) == std::string_view::npos) std::abort();
  return 0;
}
