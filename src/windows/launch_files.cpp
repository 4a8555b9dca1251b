/*
 * Passes files named at launch to a window's page in two steps. Opening queues the paths under one
 * target label and announces them to the pages by an event that carries no paths; a page then
 * takes what is queued for its own label and gets it read as documents. The queue is the state
 * both steps share, and its lock is not held during window calls or file reads.
 */
#include "windows/launch_files.hpp"

#include <algorithm>
#include <optional>

#include "windows/launch_args.hpp"
#include "windows/pending_launch_files.hpp"
#include "core/identity.hpp"
#include "platform/shell.hpp"
#include "storage/document_commands.hpp"
#include "window_chrome/tab_preview_state.hpp"

namespace quorvane {
namespace {

// The preview window never pulls files, so it is never the target.
std::optional<std::string> launch_target(const platform::Shell& shell) {
  std::vector<std::string> labels = shell.window_labels();
  std::erase(labels, std::string(kTabPreviewLabel));
  if (labels.empty()) return std::nullopt;
  // The focused label is checked against the trimmed list, so a focused preview window falls
  // through to "main".
  auto contains = [&](std::string_view label) { return std::ranges::find(labels, label) != labels.end(); };
  if (auto focused = shell.focused_window(); focused && contains(*focused)) return focused;
  if (contains(kMainLabel)) return std::string(kMainLabel);
  return labels.front();
}

}  // namespace

void open_launch_files(platform::Shell& shell, PendingLaunchFiles* pending, std::span<const std::string> arguments,
                       std::string_view working_folder) {
  auto target = launch_target(shell);
  if (!target) return;
  // Calling subspan(1) on an empty span is undefined, so an empty list is passed on as it is.
  auto paths = filter_markdown_launch_args(arguments.empty() ? arguments : arguments.subspan(1), working_folder);

  // A missing queue or a broken lock drops the paths; the window is raised all the same.
  if (pending && !paths.empty()) {
    (void)pending->with([&](std::vector<LaunchFilePair>& queue) {
      for (auto& path : paths) queue.push_back({*target, std::move(path)});
    });
  }

  (void)shell.show(*target);
  (void)shell.unminimize(*target);
  (void)shell.set_focus(*target);
  // Sent after the paths are queued, so a page that reacts at once already finds them.
  shell.emit_all("quorvane-open-files", nullptr);
}

std::expected<std::vector<std::string>, std::string> take_queued_launch_paths(PendingLaunchFiles& pending,
                                                                             std::string_view label) {
  return pending.with([&](std::vector<LaunchFilePair>& queue) {
    std::vector<std::string> paths;
    std::vector<LaunchFilePair> others;
    // Splits the queue in one pass: with a, b, a queued, taking for a answers the first and third
    // paths and leaves b.
    for (auto& pair : queue) {
      if (pair.label == label)
        paths.push_back(std::move(pair.path));
      else
        others.push_back(std::move(pair));
    }
    queue = std::move(others);
    return paths;
  });
}

std::expected<std::vector<LaunchFileResult>, std::string> take_launch_files(PendingLaunchFiles& pending,
                                                                           std::string_view label) {
  auto paths = take_queued_launch_paths(pending, label);
  // A queue that could not be locked is reported as an error, distinct from an empty list.
  if (!paths) return std::unexpected(std::move(paths.error()));
  return read_launch_documents(*paths);
}

}  // namespace quorvane
