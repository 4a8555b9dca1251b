// The desktop program: the application host inside the GTK shell.
#include <cstring>
#include <iostream>

#include "app/app.hpp"
#include "app/app_config.hpp"
#include "app/dispatch.hpp"
#include "app/shell_setup.hpp"
#include "app/startup.hpp"
#include "platform/enchant/enchant_spell_checker.hpp"
#include "platform/gtk/x11_clipboard.hpp"
#include "platform/gtk/gtk_dialogs.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/startup_trace.hpp"
#include "platform/task_runtime.hpp"

// Gathers the start-up options and leaves the rest to run, whose result is the exit code. The
// platform parts are passed as functions, so none of them is built before run asks for it.
int main(int argc, char** argv) {
  quorvane::platform::startup_trace::mark("main");
  bool automation = false;
  // Starts at 1 to skip the program name and wants the exact word, in any position.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
  // Declared here so that it outlives everything run does with it.
  quorvane::platform::TaskRuntime runtime;
  quorvane::StartupOptions options;
  // Copied whole, program name included, before GTK is given argc and argv by reference.
  options.arguments.assign(argv, argv + argc);
  // GTK starts only in the first launch: a second one hands its files over without a display.
  options.build_shell = [automation, &argc, &argv](const quorvane::AppContext& context) {
    // Without a display the builder returns an empty pointer instead of a shell.
    if (!quorvane::platform::init_gtk(argc, argv)) {
      std::cerr << "no display could be opened\n";
      return std::shared_ptr<quorvane::platform::Shell>();
    }
    quorvane::platform::startup_trace::mark("gtk");
    return std::shared_ptr<quorvane::platform::Shell>(
        quorvane::platform::make_gtk_shell(quorvane::shell_setup_for(context), {automation}));
  };
  options.build_dialogs = [](quorvane::platform::Shell& shell) { return quorvane::platform::make_gtk_dialogs(shell); };
  options.build_spell_checker = [] { return quorvane::platform::make_enchant_spell_checker(); };
  options.build_clipboard = [] { return quorvane::platform::make_x11_clipboard(); };
  options.dispatch = [](quorvane::App& app, quorvane::platform::Invocation& invocation) {
    return quorvane::dispatch_command(app, invocation);
  };
  return quorvane::run(runtime, quorvane::embedded_asset_table(), std::move(options));
}
