#include "app/startup.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <iostream>
#include <optional>
#include <system_error>

#include "kesti-plugin-frame/src/lib.hpp"
#include "app/app.hpp"
#include "app/app_config.hpp"
#include "windows/pending_launch_files.hpp"
#include "platform/files.hpp"
#include "platform/single_instance.hpp"
#include "storage/save_journal.hpp"
#include "storage/store.hpp"
#include "window_chrome/tab_preview_state.hpp"
#include "windows/hub.hpp"
#include "windows/launch_files.hpp"
#include "windows/window_close.hpp"

namespace quorvane {
namespace {

constexpr std::string_view kSetupFailurePrefix = "Failed to setup app: error encountered during setup hook: ";

struct ConfigBuild {
  const AssetTableRecord* assets = nullptr;
  const std::function<AppContext(const AssetTableRecord&)>* build = nullptr;
  std::optional<AppContext> context;
  bool failed = false;
};

// The configuration thread's body: nothing may escape it, a throw becomes `failed`.
void* build_context_thread(void* argument) {
  auto* job = static_cast<ConfigBuild*>(argument);
  // Linux keeps 15 bytes of a thread name; the rest of the name is cut off.
  std::string name(kConfigThreadName);
  name.resize(std::min<std::size_t>(name.size(), 15));
  pthread_setname_np(pthread_self(), name.c_str());
  try {
    if (*job->build)
      job->context.emplace((*job->build)(*job->assets));
    else
      job->context.emplace(build_app_context(*job->assets, product_version()));
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
std::expected<AppContext, std::string> build_context_with_large_stack(
    const AssetTableRecord& assets, const std::function<AppContext(const AssetTableRecord&)>& build) {
  ConfigBuild job{&assets, &build, std::nullopt, false};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int rc = pthread_attr_setstacksize(&attributes, kConfigThreadStack);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attributes, build_context_thread, &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) return std::unexpected("unable to create thread with 8MiB stack: " + platform::os_error_text(rc) + "\n");
  pthread_join(thread, nullptr);
  if (job.failed || !job.context) return std::unexpected(std::string("the generated Kesti `Context` panicked during creation\n"));
  return std::move(*job.context);
}

}  // namespace

std::expected<std::string, std::string> read_working_folder() {
  std::error_code error;
  auto folder = std::filesystem::current_path(error);
  if (error) return std::unexpected(platform::os_error_text(error.value()));
  return folder.native();  // as bytes: a launch file is opened through its real path
}

std::expected<void, std::string> setup_app(App& app, const SetupEnvironment& environment) {
  auto roaming = environment.roaming_app_data();
  if (!roaming) return std::unexpected(std::move(roaming.error()));
  std::filesystem::path folder = app_data_folder_in(*roaming);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(platform::os_error_text(error.value()));

  auto store = open_store(folder / kStoreFileName);
  if (!store) return std::unexpected(std::move(store.error()));
  remove_save_leftovers(**store);

  // Every command looks these up by type; they exist before any page can invoke one.
  app.state.manage<Store>(std::move(*store));
  app.state.manage<Hub>(std::make_shared<Hub>(initial_hub_state()));
  app.state.manage<TabPreviewState>(std::make_shared<TabPreviewState>());
  app.state.manage<PendingLaunchFiles>(std::make_shared<PendingLaunchFiles>());

  auto working_folder = environment.working_folder ? environment.working_folder() : read_working_folder();
  if (!working_folder) return std::unexpected(std::move(working_folder.error()));
  open_launch_files(app.shell, app.state.get<PendingLaunchFiles>().get(), environment.arguments, *working_folder);

  if (!app.shell.has_window(kMainLabel)) return std::unexpected(std::string("Quorvane window is missing"));
  if (auto installed = kesti_frame::install_frame_titlebar(app.shell, kMainLabel, kTitlebarHeight); !installed)
    return std::unexpected(installed.error().text());
  return {};
}

void on_second_instance(App& app, std::span<const std::string> arguments, std::string_view working_folder) {
  open_launch_files(app.shell, app.state.get<PendingLaunchFiles>().get(), arguments, working_folder);
}

void stop_preview_on_destroy(App& app, const platform::WindowEvent& event) {
  if (event.kind == platform::WindowEventKind::destroyed) hide_tab_preview(app.shell, app.state.get<TabPreviewState>().get(), event.label);
}

void on_window_event(App& app, const platform::WindowEvent& event) {
  stop_preview_on_destroy(app, event);
  if (event.kind != platform::WindowEventKind::destroyed) return;
  auto hub = app.state.get<Hub>();
  if (!hub) return;
  // Posted: the close protocol destroys windows while it holds the hub lock.
  platform::Shell& shell = app.shell;
  shell.post_to_main([&shell, hub, label = event.label] { forget_destroyed_window(shell, *hub, label); });
}

int run(platform::TaskRuntime& runtime, const AssetTableRecord& assets, StartupOptions options) {
  std::ostream& errors = options.errors ? *options.errors : std::cerr;
  auto fail = [&errors](std::string_view text) {
    errors << text << std::flush;
    return 101;
  };

  // Kept as bytes: a path that is no text must be opened, or refused, as the
  // file it names. A hand-over to the running process sends them as text.
  const std::vector<std::string>& arguments = options.arguments;

  // The title-bar plug-in, configured before anything else.
  auto frame = kesti_frame::default_frame_config();
  frame.titlebar_height = kTitlebarHeight;
  frame.button_width = kCaptionButtonWidth;
  auto frame_plugin = kesti_frame::frame_plugin_init(std::move(frame));

  // The handlers reach the application through this slot once it exists, and
  // find it empty again while it is torn down.
  App* app_slot = nullptr;
  bool setup_failed = false;
  // Declared so that they go in reverse: the single instance (it posts to the
  // shell), the application, the dialogs (closing any still open), the
  // clipboard, the spell checker, the shell, and last the context the shell reads.
  std::optional<AppContext> context;
  std::shared_ptr<platform::Shell> shell;
  std::unique_ptr<platform::SpellingPlatform> spell_checker;
  std::unique_ptr<platform::Clipboard> clipboard;
  std::unique_ptr<platform::Dialogs> dialogs;
  std::unique_ptr<App> app;
  std::unique_ptr<platform::SingleInstance> instance;

  auto window_events = [&app_slot](const platform::WindowEvent& event) {
    if (app_slot) on_window_event(*app_slot, event);
  };
  auto setup = [&]() -> platform::ShellResult {
    SetupEnvironment environment{arguments, options.roaming_app_data, read_working_folder};
    auto done = setup_app(*app_slot, environment);
    // Hand-overs are taken once the state they fill exists; until then they wait in the socket's queue.
    if (done && instance) {
      App* running = app_slot;
      done = instance->listen(*shell, [running](platform::HandOver message) {
        on_second_instance(*running, message.arguments, message.working_folder);
      });
    }
    if (done) return {};
    setup_failed = true;
    std::string text = std::string(kSetupFailurePrefix) + done.error();
    errors << text << '\n' << std::flush;
    return std::unexpected(std::move(text));
  };
  auto commands = [&app_slot, dispatch = options.dispatch](platform::Invocation& invocation) {
    return app_slot && dispatch && dispatch(*app_slot, invocation);
  };

  auto built = build_context_with_large_stack(assets, options.build_context);
  if (!built) return fail(built.error());
  context.emplace(std::move(*built));

  // Building the application: first the single instance, where a second launch stops.
  auto roaming = options.roaming_app_data();
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  // Without a runtime folder and a roaming folder there is nowhere to meet a
  // second launch; the set-up then fails for that missing folder with its own text.
  if (roaming || (runtime_dir && *runtime_dir)) {
    auto instance_folder =
        platform::single_instance_folder(roaming ? app_data_folder_in(*roaming) : std::filesystem::path());
    auto acquired =
        platform::SingleInstance::acquire(instance_folder, kIdentifier, {.timeout = options.hand_over_timeout});
    if (!acquired) return fail("Quorvane could not start: " + acquired.error() + "\n");
    if (!(*acquired)->primary()) {
      // Another launch runs: hand it our files and end. Never a second instance on the same store.
      auto working_folder = read_working_folder();
      if (!working_folder) return fail("Quorvane could not start: " + working_folder.error() + "\n");
      auto handed = (*acquired)->hand_over({arguments, *working_folder});
      if (!handed) return fail("Quorvane is already running, but it could not be reached: " + handed.error() + "\n");
      return 0;
    }
    instance = std::move(*acquired);
  }

  // The shell and the application handle.
  shell = options.build_shell ? options.build_shell(*context) : nullptr;
  if (!shell) return fail("Quorvane could not start: the window shell could not be built\n");
  shell->register_plugin(std::move(frame_plugin));
  shell->set_window_event_handler(window_events);
  shell->set_setup(setup);
  shell->set_command_handler(commands);
  if (options.build_dialogs) dialogs = options.build_dialogs(*shell);
  if (options.build_spell_checker) spell_checker = options.build_spell_checker();
  if (options.build_clipboard) clipboard = options.build_clipboard();
  app.reset(new App{*shell, runtime, *context, {}, dialogs.get(), spell_checker.get(), clipboard.get()});
  app_slot = app.get();
  struct ClearSlot {
    App*& slot;
    ~ClearSlot() { slot = nullptr; }
  } clear_slot{app_slot};

  int code = shell->run(context->config.windows);
  // Quitting. No new command or hand-over is taken; the commands in flight end
  // (open dialogs answer cancelled) before anything they use is destroyed.
  app_slot = nullptr;
  instance.reset();
  if (dialogs) dialogs->close();
  // Jobs may still wait for the main thread, so it keeps serving them meanwhile.
  std::atomic<bool> drained{false};
  std::thread drain([&] {
    runtime.join();
    drained = true;
    shell->post_to_main([] {});
  });
  shell->run_jobs_until([&] { return drained.load(); });
  drain.join();
  return setup_failed ? 101 : code;
}

}  // namespace quorvane
