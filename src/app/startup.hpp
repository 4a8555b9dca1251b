#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_data_folder.hpp"
#include "app/embedded_assets.hpp"
#include "platform/clipboard.hpp"
#include "platform/dialogs.hpp"
#include "platform/shell.hpp"
#include "platform/spell_checker.hpp"
#include "platform/task_runtime.hpp"

namespace quorvane {

struct App;
struct AppContext;

inline constexpr const char* kStoreFileName = "quorvane.sqlite";
inline constexpr std::uint32_t kTitlebarHeight = 39;
inline constexpr std::uint32_t kCaptionButtonWidth = 46;
inline constexpr const char* kConfigThreadName = "generated kesti context creation";
inline constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

using FolderResolver = std::function<std::expected<std::filesystem::path, std::string>()>;

// What the setup step reads from the process.
struct SetupEnvironment {
  std::vector<std::string> arguments;  // as the process got them, the program's own path first
  FolderResolver roaming_app_data = roaming_app_data_folder;
  // The working folder's path; the system's error text when it cannot be read.
  std::function<std::expected<std::string, std::string>()> working_folder;
};

struct StartupOptions {
  std::vector<std::string> arguments;  // the process's argv
  FolderResolver roaming_app_data = roaming_app_data_folder;
  // Builds the application (the shell) from the finished context; the context outlives it.
  std::function<std::shared_ptr<platform::Shell>(const AppContext&)> build_shell;
  // The native file dialogs over the built shell; empty: none (the file commands then fail).
  std::function<std::unique_ptr<platform::Dialogs>(platform::Shell&)> build_dialogs;
  // The spell checker; empty: none (the spelling commands then fail).
  std::function<std::unique_ptr<platform::SpellingPlatform>()> build_spell_checker;
  // The clipboard, built once the shell stands; empty: none ("read_rich_clipboard" then answers null).
  std::function<std::unique_ptr<platform::Clipboard>()> build_clipboard;
  // The command handler: answers the invocation and returns true, or false for an unknown name.
  std::function<bool(App&, platform::Invocation&)> dispatch;
  // Empty: the built-in configuration. Runs on the configuration thread; may throw.
  std::function<AppContext(const AssetTableRecord&)> build_context;
  std::chrono::milliseconds hand_over_timeout{5000};
  std::ostream* errors = nullptr;  // null: the standard error stream
};

// The whole start-up, then the event loop; answers the process exit code: 0
// after a normal end or a successful hand-over to the running instance, 101
// after any start-up failure (its text on `errors`). Main thread.
int run(platform::TaskRuntime& runtime, const AssetTableRecord& assets, StartupOptions options);

// The setup step: folder, store, managed state, launch files, title bar. The
// failure is the cause's text alone. Main thread, once.
std::expected<void, std::string> setup_app(App& app, const SetupEnvironment& environment);

// A later launch handed its arguments and working folder over. Main thread.
void on_second_instance(App& app, std::span<const std::string> arguments, std::string_view working_folder);

// The window-event handler: a destroyed window gives up the tab preview it owns.
void stop_preview_on_destroy(App& app, const platform::WindowEvent& event);

// The application's window-event handler: besides the preview, a destroyed
// window is forgotten by the hub (in a job of its own) unless the close
// protocol already did. Main thread.
void on_window_event(App& app, const platform::WindowEvent& event);

// The process's working folder, its path as bytes.
std::expected<std::string, std::string> read_working_folder();

}  // namespace quorvane
