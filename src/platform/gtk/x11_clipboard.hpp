#pragma once

#include <memory>

#include "platform/clipboard.hpp"

namespace quorvane::platform {

// The X11 CLIPBOARD selection, read only when asked: each opening makes its own
// connection to the display GTK uses and fetches an item when it is first read,
// within a short deadline and never more bytes than could fit the item limit.
// Called on the main thread after GTK has started; the clipboard it makes is
// opened from a blocking-pool thread, whose waits never involve the main loop
// (so a copy from this program's own windows is served meanwhile).
std::unique_ptr<Clipboard> make_x11_clipboard();

}  // namespace quorvane::platform
