#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clipboard.hpp"

namespace quorvane::testing {

// A clipboard holding scripted memory blocks, byte for byte. It records how
// often it was opened and whether every opening was closed again.
class ScriptedClipboard : public platform::Clipboard {
 public:
  // The raw block of one item; nothing removes it.
  void set(platform::ClipboardFormat format, std::optional<std::string> block);
  // Unicode text as its block: little-endian UTF-16 with a terminating NUL unit.
  void set_text(std::u16string_view text);
  // Another program holds the clipboard open: opening fails.
  void hold_open(bool held) { held_ = held; }

  int opens() const { return opens_; }
  int open_now() const { return open_now_; }

  std::unique_ptr<platform::ClipboardView> open() override;

 private:
  class View;

  std::array<std::optional<std::string>, 3> items_;
  bool held_ = false;
  int opens_ = 0;
  int open_now_ = 0;
};

}  // namespace quorvane::testing
