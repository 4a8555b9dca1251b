#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "app/managed_state.hpp"
#include "platform/known_folders.hpp"
#include "platform/shell.hpp"
#include "platform/task_runtime.hpp"

namespace quorvane {

namespace platform {
class Dialogs;
class SpellingPlatform;
class Clipboard;
}  // namespace platform

struct AppContext;

// The running application as commands see it: the shell, the task runtime, the
// managed state, the built-in context, the file dialogs, the spell checker and
// the clipboard.
struct App {
  platform::Shell& shell;
  platform::TaskRuntime& runtime;
  const AppContext& context;
  ManagedState state;
  // The native file dialogs, owned by start-up (or a test) and outliving the
  // application; null where none were wired.
  platform::Dialogs* dialogs = nullptr;
  // The spell checker, owned the same way; null where none was wired.
  platform::SpellingPlatform* spell_checker = nullptr;
  // The clipboard, owned the same way; null where none was wired.
  platform::Clipboard* clipboard = nullptr;
  // The user's Documents folder, where a closing window saves new documents.
  std::function<std::expected<std::filesystem::path, std::string>()> documents_folder = platform::documents_folder;
};

}  // namespace quorvane
