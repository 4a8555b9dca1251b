#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.hpp"

namespace quorvane {

namespace platform {
class Shell;
}
class PendingLaunchFiles;

// Queues the Markdown files among a launch's arguments (the first, the
// launching program's own path, is skipped) for the focused window, else
// "main", else any; raises that window and tells every page with
// "quorvane-open-files", even when nothing was queued. Without a queue (null)
// the paths are dropped and the window is raised all the same. Never fails.
// Main thread.
void open_launch_files(platform::Shell& shell, PendingLaunchFiles* pending, std::span<const std::string> arguments,
                       std::string_view working_folder);

// Removes the paths queued for `label` and answers them in queue order; the
// other windows' files stay queued in their order. Holds only the queue's lock.
std::expected<std::vector<std::string>, std::string> take_queued_launch_paths(PendingLaunchFiles& pending,
                                                                             std::string_view label);

// "take_launch_files": the caller's queued files read as documents, each item
// a document or "<path>: <reason>", in queue order. The files are read after
// the queue's lock is released. Taking is destructive.
std::expected<std::vector<LaunchFileResult>, std::string> take_launch_files(PendingLaunchFiles& pending,
                                                                           std::string_view label);

}  // namespace quorvane
