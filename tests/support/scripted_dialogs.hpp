#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.hpp"

namespace quorvane::testing {

// Dialogs that answer from a script, in order, and record what they were
// asked to show. A dialog without a scripted answer is cancelled.
class ScriptedDialogs : public platform::Dialogs {
 public:
  struct Shown {
    enum class Kind { open, save, confirm };
    Kind kind;
    platform::OpenDialogOptions open;
    platform::SaveDialogOptions save;
    platform::ConfirmDialogOptions confirm;
  };

  // The next open dialog picks these (nothing: cancelled).
  void script_open(std::optional<std::vector<platform::PickedItem>> picks);
  // The next save dialog picks this (nothing: cancelled).
  void script_save(std::optional<platform::PickedItem> pick);
  // The next confirmation is answered so (unscripted: cancelled).
  void script_confirm(bool accept);
  // Shorthands for a plain path.
  void script_open_paths(const std::vector<std::string>& paths);
  void script_save_path(const std::string& path);

  std::vector<Shown> shown() const;

  std::optional<std::vector<platform::PickedItem>> pick_files(const platform::OpenDialogOptions& options) override;
  std::optional<platform::PickedItem> pick_save_file(const platform::SaveDialogOptions& options) override;
  bool confirm(const platform::ConfirmDialogOptions& options) override;
  void close() override {}

 private:
  mutable std::mutex mutex_;
  std::deque<std::optional<std::vector<platform::PickedItem>>> opens_;
  std::deque<std::optional<platform::PickedItem>> saves_;
  std::deque<bool> confirms_;
  std::vector<Shown> shown_;
};

}  // namespace quorvane::testing
