#pragma once

#include <string>

namespace quorvane {

// The shell's per-page plumbing, run before any page script: invoke through the
// web view's message handler, the event listener registry and the window label.
std::string internals_script(const std::string& window_label);

// The three global page scripts of the context, in order.
std::string core_page_script();
std::string dialog_page_script();
std::string opener_page_script();

}  // namespace quorvane
