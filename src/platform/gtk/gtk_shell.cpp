#include "platform/gtk/gtk_shell.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>

#include "platform/gtk/gpu_presence.hpp"
#include "platform/gtk/gtk_shell_internal.hpp"
#include "platform/startup_trace.hpp"

namespace quorvane::platform {

namespace {

struct Job {
  std::function<void()> run;
};

gboolean run_job(gpointer data) {
  static_cast<Job*>(data)->run();
  return G_SOURCE_REMOVE;
}

void delete_job(gpointer data) { delete static_cast<Job*>(data); }

}  // namespace

// Runs `job` on the main thread unless the shell has gone by then: a late job
// (an answer given after quitting) is dropped.
void post_while_alive(const std::shared_ptr<std::atomic<bool>>& alive, std::function<void()> job) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT, run_job,
      new Job{[alive, job = std::move(job)] {
        if (alive->load()) job();
      }},
      delete_job);
}

GtkShell::GtkShell(ShellSetup setup, GtkShellOptions options)
    : core_(std::move(setup)),
      options_(options),
      main_thread_(std::this_thread::get_id()),
      overlays_([this](NativeWindow native) { return window_widget(native); }) {
  set_up_web_context();
}

GtkShell::~GtkShell() {
  alive_->store(false);
  if (pointer_display_) XCloseDisplay(pointer_display_);
  overlays_.destroy_all();
  for (auto& [label, window] : windows_) {
    g_signal_handlers_disconnect_by_data(window->widget, window.get());
    gtk_widget_destroy(window->widget);
  }
}

int GtkShell::run(const std::vector<WindowConfig>& windows) {
  for (const auto& config : windows) {
    if (!config.create) continue;
    if (auto r = create_window(config); !r) {
      std::cerr << "Quorvane could not start: " << r.error() << "\n";
      return 101;
    }
  }
  startup_trace::mark("window");
  for (auto& plugin : plugins_)
    if (plugin.setup) {
      if (auto r = plugin.setup(*this); !r) {
        std::cerr << "Quorvane could not start: " << r.error() << "\n";
        return 101;
      }
    }
  if (setup_) {
    if (auto r = setup_(); !r) return 101;
  }
  startup_trace::mark("setup");
  if (!exit_code_) {
    running_ = true;
    gtk_main();
    running_ = false;
  }
  return exit_code_.value_or(0);
}

void GtkShell::exit(int code) {
  exit_code_ = code;
  if (running_) gtk_main_quit();
}

void GtkShell::post_to_main(std::function<void()> job) {
  post_while_alive(alive_, std::move(job));
}

void GtkShell::run_jobs_until(const std::function<bool()>& finished) {
  while (!finished()) g_main_context_iteration(nullptr, TRUE);
}

ListenerId GtkShell::listen_window(std::string_view label, std::string event, HostListener listener) {
  return listeners_.listen(label, std::move(event), std::move(listener));
}

ShellResult GtkShell::add_window_event_handler(std::string_view label, WindowEventHandler handler) {
  if (!has_window(label)) return std::unexpected(str_cat("window `", label, "` not found"));
  listeners_.add_handler(label, std::move(handler));
  return {};
}

ShellResult GtkShell::open_url(std::string_view url) {
  GError* error = nullptr;
  std::string text(url);
  GAppLaunchContext* context = g_app_launch_context_new();
  forget_gl_setup_choice(context);
  const bool launched = g_app_info_launch_default_for_uri(text.c_str(), context, &error);
  g_object_unref(context);
  if (!launched) {
    std::string message = error ? error->message : "the URL could not be opened";
    if (error) g_error_free(error);
    return std::unexpected(message);
  }
  return {};
}

std::unique_ptr<Shell> make_gtk_shell(ShellSetup setup, GtkShellOptions options) {
  return std::make_unique<GtkShell>(std::move(setup), options);
}

namespace {

// This process's script engine carries only the page's messages and their answers. It
// sizes its heap's growth from the machine's memory, and on a large machine it kept the
// text of the last few checkpoints of a large note (some 40 MB at 5 MiB) uncollected.
// Sized as on a machine of at most 1 GiB, it collects them. Before its first use; the
// web process's engine keeps its own sizing.
void size_message_engine() {
  constexpr std::uint64_t kSizedFor = std::uint64_t{1} << 30;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  const std::uint64_t memory =
      pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) : kSizedFor;
  jsc_options_set_size("forceRAMSize", static_cast<gsize>(std::min(memory, kSizedFor)));
}

}  // namespace

bool init_gtk(int& argc, char**& argv) {
  gdk_set_allowed_backends("x11");
  skip_gl_setup_without_gpu();
  size_message_engine();
  return gtk_init_check(&argc, &argv);
}

}  // namespace quorvane::platform
