#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/str_cat.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/gtk_overlay_windows.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/shell.hpp"
#include "platform/shell_core.hpp"
#include "platform/window_listeners.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _XDisplay Display;

namespace quorvane::platform {

// Runs `job` on the main thread unless the shell has gone by then: a late job
// (an answer given after quitting) is dropped.
void post_while_alive(const std::shared_ptr<std::atomic<bool>>& alive, std::function<void()> job);

// The GTK backend of the shell. Its facilities live in files of their own:
// gtk_shell.cpp (its life and the main loop), gtk_windows.cpp (building and
// asking windows), gtk_window_geometry.cpp (the cache workers read),
// gtk_web_view.cpp (the web view and the bridge to its page),
// gtk_popup_menu.cpp, gtk_move_resize.cpp (the user moving and sizing a
// window) and gtk_pointer.cpp (the pointer and the windows under it).
class GtkShell final : public Shell {
 public:
  GtkShell(ShellSetup setup, GtkShellOptions options);
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;
  ~GtkShell() override;

  void set_command_handler(std::function<bool(Invocation&)> handler) override { command_handler_ = std::move(handler); }
  void set_window_event_handler(std::function<void(const WindowEvent&)> handler) override {
    window_event_handler_ = std::move(handler);
  }
  void set_setup(std::function<ShellResult()> setup) override { setup_ = std::move(setup); }

  int run(const std::vector<WindowConfig>& windows) override;
  void exit(int code) override;
  void post_to_main(std::function<void()> job) override;
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  void run_jobs_until(const std::function<bool()>& finished) override;

  ShellResult create_window(const WindowConfig& config) override;
  bool has_window(std::string_view label) const override;
  std::vector<std::string> window_labels() const override;
  std::optional<std::string> focused_window() const override;
  ShellResult show(std::string_view label) override;
  ShellResult hide(std::string_view label) override;
  ShellResult set_focus(std::string_view label) override;
  ShellResult minimize(std::string_view label) override;
  ShellResult unminimize(std::string_view label) override;
  ShellResult maximize(std::string_view label) override;
  ShellResult unmaximize(std::string_view label) override;
  ShellResult toggle_maximize(std::string_view label) override;
  ShellResult close(std::string_view label) override;
  ShellResult destroy(std::string_view label) override;
  ShellResult set_title(std::string_view label, std::string_view title) override;
  ShellResult set_theme(std::string_view label, std::optional<std::string> theme) override;
  ShellResult set_decorations(std::string_view label, bool decorations) override;
  ShellResult start_dragging(std::string_view label) override;
  ShellResult set_size(std::string_view label, double width, double height) override;
  ShellResult set_position(std::string_view label, std::int32_t x, std::int32_t y) override;

  std::optional<WindowGeometry> geometry(std::string_view label) const override;
  std::vector<Monitor> monitors() const override;

  ShellResult emit_text_to(std::string_view label, std::string_view event, std::string payload) override;
  void emit_text_all(std::string_view event, std::string payload) override;

  ShellResult popup_menu(std::string_view label, const std::vector<MenuItem>& items, double x, double y,
                         std::function<void(std::optional<std::string>)> chosen) override;

  ShellResult eval(std::string_view label, std::string_view script) override;
  ShellResult open_url(std::string_view url) override;

  void register_plugin(ShellPlugin plugin) override { plugins_.push_back(std::move(plugin)); }
  ListenerId listen_window(std::string_view label, std::string event, HostListener listener) override;
  void unlisten_window(ListenerId id) override { listeners_.unlisten(id); }
  ShellResult add_window_event_handler(std::string_view label, WindowEventHandler handler) override;

  std::expected<WindowAbilities, std::string> window_abilities(std::string_view label) const override;
  std::expected<NativeWindow, std::string> native_window(std::string_view label) const override;
  OverlayWindows* overlay_windows() override { return &overlays_; }

  std::expected<ScreenPosition, std::string> pointer_position() const override;
  std::expected<NativeWindow, std::string> window_at(std::int32_t x, std::int32_t y) override;
  ShellResult set_ignore_cursor_events(std::string_view label, bool ignore) override;
  ShellResult begin_keyboard_move(std::string_view label) override;
  ShellResult begin_keyboard_resize(std::string_view label) override;

  // --- What the backend's files share; nothing outside this folder sees it.

  struct Window {
    GtkShell* shell = nullptr;
    std::string label;
    NativeWindow native = 0;
    bool edge_cursor = false;  // the pointer's shape is ours, over a resize edge
    bool ignores_pointer = false;
    GtkWidget* widget = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* manager = nullptr;
  };

  template <class F>
  ShellResult with_window(std::string_view label, F&& f) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::unexpected(str_cat("window `", label, "` not found"));
    f(*it->second);
    return {};
  }

  // gtk_windows.cpp
  void request_close(Window& w);
  GtkWidget* window_widget(NativeWindow native);
  // gtk_window_geometry.cpp: the cache follows the window system's reports.
  void watch_geometry(Window& window);
  void refresh_geometry(Window& w, GtkWidget* widget);
  // gtk_web_view.cpp: the web context every view shares (our scheme and, for tests,
  // automation); a window's web view with the page's scripts and message handler,
  // loading `config.url`; scripts run in its page.
  void set_up_web_context();
  GtkWidget* create_web_view(Window& window, const WindowConfig& config);
  void run_script(Window& w, const std::string& script);
  // gtk_move_resize.cpp: an undecorated window resizes from its edges, with the pointer over `view`.
  static void enable_edge_resizing(Window& window, GtkWidget* view);

  // The shell's life and its handlers.
  ShellCore core_;
  GtkShellOptions options_;
  // Cleared when the shell goes; jobs posted to the main thread check it first.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::thread::id main_thread_;
  std::vector<ShellPlugin> plugins_;
  std::function<bool(Invocation&)> command_handler_;
  std::function<void(const WindowEvent&)> window_event_handler_;
  std::function<ShellResult()> setup_;
  std::optional<int> exit_code_;
  bool running_ = false;

  // The context the web views share; it outlives them.
  GRef<WebKitWebContext> web_context_;

  // The windows, main thread only.
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::map<NativeWindow, Window*> by_native_;
  NativeWindow next_native_ = 1;
  WindowListeners listeners_;
  GtkOverlayWindows overlays_;

  // What other threads read of the windows, under cache_mutex_.
  mutable std::mutex cache_mutex_;
  std::map<std::string, WindowGeometry, std::less<>> cache_;
  std::vector<std::string> order_;
  std::optional<std::string> focused_;
  std::vector<Monitor> monitors_;
  struct WindowFacts {
    WindowAbilities abilities;
    NativeWindow native = 0;
  };
  std::map<std::string, WindowFacts, std::less<>> facts_;

  // The pointer, read from workers on a connection of its own.
  mutable std::mutex pointer_mutex_;
  mutable Display* pointer_display_ = nullptr;
};

}  // namespace quorvane::platform
