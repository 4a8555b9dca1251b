#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvane::platform {

// One file-type filter: a name and extensions without their dot.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// One chosen file as the dialog hands it back: a path, or a URL when the
// file has no local path.
struct PickedItem {
  enum class Kind { path, url };
  Kind kind = Kind::path;
  std::string text;

  bool operator==(const PickedItem&) const = default;
};

struct OpenDialogOptions {
  FileFilter filter;
  bool multiple = false;
};

struct SaveDialogOptions {
  FileFilter filter;
  std::string suggested_name;
  std::optional<std::string> start_folder;  // none: the system's default
  // The extension a saved name gets when it has none (without its dot). A
  // backend that can adds it to a typed name before it asks about replacing
  // a file; the suggested name carries it either way.
  std::optional<std::string> default_extension;
};

// A question with two answers: the accepting button's label, or Cancel.
struct ConfirmDialogOptions {
  std::string message;
  std::string accept_label;
};

// The native open, save and confirmation dialogs: no title, no owner window.
// Called from a blocking-pool thread, which waits while the dialog shows on
// the main thread; never called on the main thread. Nothing answered: the
// user cancelled.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual std::optional<std::vector<PickedItem>> pick_files(const OpenDialogOptions& options) = 0;
  virtual std::optional<PickedItem> pick_save_file(const SaveDialogOptions& options) = 0;
  // True only when the user chose the accepting button.
  virtual bool confirm(const ConfirmDialogOptions& options) = 0;

  // At quit, on the main thread: every open dialog is closed as cancelled and
  // every later call answers cancelled at once, so no worker waits for one.
  virtual void close() = 0;
};

}  // namespace quorvane::platform
