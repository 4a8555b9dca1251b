/*
 * Keeps one queue of answers for each kind of dialog and one common log of what was shown. A
 * dialog call logs its options and takes the front answer without waiting, so the answer must be
 * scripted beforehand. One mutex guards the queues and the log, so a test may script and inspect
 * while another thread shows dialogs.
 */
#include "support/scripted_dialogs.hpp"

namespace quorvane::testing {

void ScriptedDialogs::script_open(std::optional<std::vector<platform::PickedItem>> picks) {
  std::lock_guard lock(mutex_);
  opens_.push_back(std::move(picks));
}

void ScriptedDialogs::script_save(std::optional<platform::PickedItem> pick) {
  std::lock_guard lock(mutex_);
  saves_.push_back(std::move(pick));
}

void ScriptedDialogs::script_confirm(bool accept) {
  std::lock_guard lock(mutex_);
  confirms_.push_back(accept);
}

void ScriptedDialogs::script_open_paths(const std::vector<std::string>& paths) {
  std::vector<platform::PickedItem> picks;
  for (const auto& path : paths) picks.push_back({platform::PickedItem::Kind::path, path});
  // script_open takes the mutex itself; it is not recursive, so it must not be held here.
  script_open(std::move(picks));
}

void ScriptedDialogs::script_save_path(const std::string& path) {
  script_save(platform::PickedItem{platform::PickedItem::Kind::path, path});
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::optional<std::vector<platform::PickedItem>> ScriptedDialogs::pick_files(
    const platform::OpenDialogOptions& options) {
  std::lock_guard lock(mutex_);
  // Logged before the queue is looked at, so unscripted dialogs are recorded as well.
  shown_.push_back({Shown::Kind::open, options, {}, {}});
  if (opens_.empty()) return std::nullopt;
  // A scripted cancellation is an empty optional inside the queue and uses up its turn like any
  // other answer.
  auto picks = std::move(opens_.front());
  opens_.pop_front();
  return picks;
}

std::optional<platform::PickedItem> ScriptedDialogs::pick_save_file(const platform::SaveDialogOptions& options) {
  std::lock_guard lock(mutex_);
  shown_.push_back({Shown::Kind::save, {}, options, {}});
  if (saves_.empty()) return std::nullopt;
  auto pick = std::move(saves_.front());
  saves_.pop_front();
  return pick;
}

bool ScriptedDialogs::confirm(const platform::ConfirmDialogOptions& options) {
  std::lock_guard lock(mutex_);
  shown_.push_back({Shown::Kind::confirm, {}, {}, options});
  if (confirms_.empty()) return false;
  bool accept = confirms_.front();
  confirms_.pop_front();
  return accept;
}

}  // namespace quorvane::testing
