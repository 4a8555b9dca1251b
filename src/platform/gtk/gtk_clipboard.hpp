#pragma once

#include <memory>

#include "platform/clipboard.hpp"

namespace quorvane::platform {

// The GTK clipboard, read ahead: whenever its owner changes, its text, HTML and
// RTF are fetched asynchronously into a cache, so that opening it never runs
// the main loop. Main thread, after GTK has started.
std::unique_ptr<Clipboard> make_gtk_clipboard();

}  // namespace quorvane::platform
