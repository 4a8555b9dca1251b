#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvane {

struct App;

// Queues the Markdown files among a launch's arguments (the first, the
// launching program's own path, is skipped) for the focused window, else
// "main", else any; raises that window and tells every page with
// "quorvane-open-files", even when nothing was queued. Never fails. Main thread.
void open_launch_files(App& app, std::span<const std::string> arguments, std::string_view working_folder);

}  // namespace quorvane
