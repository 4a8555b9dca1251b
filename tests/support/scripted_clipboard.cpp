/*
 * Serves byte blocks set by a test as clipboard contents. Views read straight from the owner's
 * blocks and keep its count of open views, so the clipboard must outlive them.
 */
#include "support/scripted_clipboard.hpp"

#include <memory>

namespace quorvane::testing {

class ScriptedClipboard::View : public platform::ClipboardView {
 public:
  explicit View(ScriptedClipboard& owner) : owner_(owner) { ++owner_.open_now_; }
  ~View() override { --owner_.open_now_; }

  std::optional<std::string_view> read(platform::ClipboardFormat format) override {
    const auto& item = owner_.items_[static_cast<std::size_t>(format)];
    if (!item) return std::nullopt;
    // Points into the stored block without copying, so replacing that block with set() invalidates
    // it.
    return std::string_view(*item);
  }

 private:
  ScriptedClipboard& owner_;
};

void ScriptedClipboard::set(platform::ClipboardFormat format, std::optional<std::string> block) {
  items_[static_cast<std::size_t>(format)] = std::move(block);
}

void ScriptedClipboard::set_text(std::u16string_view text) {
  std::string block;
  for (char16_t unit : text) {
    block += static_cast<char>(unit & 0xFF);
    block += static_cast<char>(unit >> 8);
  }
  block.append(2, '\0');
  set(platform::ClipboardFormat::unicode_text, std::move(block));
}

std::unique_ptr<platform::ClipboardView> ScriptedClipboard::open() {
  // Counted before the held check, so refused attempts show up in opens() too.
  ++opens_;
  if (held_) return nullptr;
  return std::make_unique<View>(*this);
}

}  // namespace quorvane::testing
