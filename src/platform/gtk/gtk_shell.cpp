#include "platform/gtk/gtk_shell.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/identity.hpp"
#include "core/str_cat.hpp"
#include "platform/drag_region_script.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/gtk_overlay_windows.hpp"
#include "platform/shell_resources.hpp"
#include "platform/window_listeners.hpp"

namespace quorvane::platform {

namespace {

constexpr const char* kScheme = "quorvane";
constexpr const char* kOrigin = "quorvane://localhost";
constexpr const char* kMessageHandler = "kesti";

struct Job {
  std::function<void()> run;
};

gboolean run_job(gpointer data) {
  static_cast<Job*>(data)->run();
  return G_SOURCE_REMOVE;
}

void delete_job(gpointer data) { delete static_cast<Job*>(data); }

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

// Without a GPU device, GL is drawn by the CPU: WebKit's GL compositing then only adds work,
// and it holds back the window's first paint while the page is busy.
bool gpu_device_present() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", error);
}

class GtkShell final : public Shell {
 public:
  GtkShell(ShellSetup setup, GtkShellOptions options)
      : core_(std::move(setup)),
        options_(options),
        main_thread_(std::this_thread::get_id()),
        overlays_([this](NativeWindow native) { return window_widget(native); }) {
    web_context_ = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    webkit_web_context_register_uri_scheme(web_context_.get(), kScheme, &GtkShell::on_scheme_request, this, nullptr);
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
      g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(&GtkShell::on_automation_started), this);
    }
  }

  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  ~GtkShell() override {
    alive_->store(false);
    if (pointer_display_) XCloseDisplay(pointer_display_);
    overlays_.destroy_all();
    for (auto& [label, window] : windows_) {
      g_signal_handlers_disconnect_by_data(window->widget, window.get());
      gtk_widget_destroy(window->widget);
    }
  }

  void set_command_handler(std::function<bool(Invocation&)> handler) override { command_handler_ = std::move(handler); }
  void set_window_event_handler(std::function<void(const WindowEvent&)> handler) override {
    window_event_handler_ = std::move(handler);
  }
  void set_setup(std::function<ShellResult()> setup) override { setup_ = std::move(setup); }

  int run(const std::vector<WindowConfig>& windows) override {
    for (const auto& config : windows) {
      if (!config.create) continue;
      if (auto r = create_window(config); !r) {
        std::cerr << "Quorvane could not start: " << r.error() << "\n";
        return 101;
      }
    }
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
    if (!exit_code_) {
      running_ = true;
      gtk_main();
      running_ = false;
    }
    return exit_code_.value_or(0);
  }

  void exit(int code) override {
    exit_code_ = code;
    if (running_) gtk_main_quit();
  }

  void post_to_main(std::function<void()> job) override {
    post_while_alive(alive_, std::move(job));
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  void run_jobs_until(const std::function<bool()>& finished) override {
    while (!finished()) g_main_context_iteration(nullptr, TRUE);
  }

  ShellResult create_window(const WindowConfig& config) override {
    if (windows_.contains(config.label))
      return std::unexpected(str_cat("a window with the label `", config.label, "` already exists"));
    auto window = std::make_unique<Window>();
    window->shell = this;
    window->label = config.label;
    window->native = next_native_++;

    // A frameless window that never takes the focus is kept out of the window manager's
    // hands: no frame of its own that would catch the pointer, never activated.
    bool unmanaged = !config.focusable && !config.decorations;
    GtkWidget* widget = gtk_window_new(unmanaged ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    window->widget = widget;
    gtk_window_set_title(GTK_WINDOW(widget), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(widget), static_cast<int>(config.width), static_cast<int>(config.height));
    if (config.min_width || config.min_height || config.max_width || config.max_height) {
      GdkGeometry hints{};
      int mask = 0;
      if (config.min_width || config.min_height) {
        hints.min_width = static_cast<int>(config.min_width.value_or(0));
        hints.min_height = static_cast<int>(config.min_height.value_or(0));
        mask |= GDK_HINT_MIN_SIZE;
      }
      if (config.max_width || config.max_height) {
        hints.max_width = static_cast<int>(config.max_width.value_or(G_MAXINT16));
        hints.max_height = static_cast<int>(config.max_height.value_or(G_MAXINT16));
        mask |= GDK_HINT_MAX_SIZE;
      }
      gtk_window_set_geometry_hints(GTK_WINDOW(widget), nullptr, &hints, static_cast<GdkWindowHints>(mask));
    }
    gtk_window_set_resizable(GTK_WINDOW(widget), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(widget), config.decorations);
    gtk_window_set_deletable(GTK_WINDOW(widget), config.closable);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(widget), config.skip_taskbar);
    gtk_window_set_keep_above(GTK_WINDOW(widget), config.always_on_top);
    gtk_window_set_accept_focus(GTK_WINDOW(widget), config.focusable);
    if (config.center) gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
    if (config.x && config.y) gtk_window_move(GTK_WINDOW(widget), static_cast<int>(*config.x), static_cast<int>(*config.y));
    if (core_.setup().icon) set_icon(GTK_WINDOW(widget), *core_.setup().icon);
    if (!config.focusable) gtk_window_set_focus_on_map(GTK_WINDOW(widget), FALSE);
    if (config.transparent) {
      if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)))
        gtk_widget_set_visual(widget, visual);
      gtk_widget_set_app_paintable(widget, TRUE);
    }

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    window->manager = manager;
    for (const auto& script : core_.scripts_for(config.label, config.initialization_script)) add_script(manager, script);
    add_script(manager, drag_region_script());
    if (options_.automation) {
      // Lets an automated test see every policy violation from the first moment of the page.
      add_script(manager,
                 "window.__quorvanePolicyViolations = [];"
                 "document.addEventListener('securitypolicyviolation', (e) => "
                 "window.__quorvanePolicyViolations.push(e.effectiveDirective + ' ' + e.blockedURI));");
    }
    std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(&GtkShell::on_script_message), window.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler, nullptr);

    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                              "user-content-manager", manager, "is-controlled-by-automation",
                                              options_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(manager);  // the view holds it now
    window->view = WEBKIT_WEB_VIEW(view);
    WebKitSettings* settings = webkit_web_view_get_settings(window->view);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    if (!gpu_device_present())
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
    webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
    if (config.transparent) {
      GdkRGBA clear{0, 0, 0, 0};
      webkit_web_view_set_background_color(window->view, &clear);
    }
    if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
    g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), window.get());
    g_signal_connect(view, "context-menu", G_CALLBACK(&GtkShell::on_context_menu), window.get());
    g_signal_connect(view, "load-changed", G_CALLBACK(&GtkShell::on_load_changed), window.get());
    // An undecorated window still resizes from its edges.
    gtk_widget_add_events(view, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
    g_signal_connect(view, "motion-notify-event", G_CALLBACK(&GtkShell::on_edge_motion), window.get());
    g_signal_connect(view, "button-press-event", G_CALLBACK(&GtkShell::on_edge_press), window.get());
    gtk_container_add(GTK_CONTAINER(widget), view);

    g_signal_connect(widget, "delete-event", G_CALLBACK(&GtkShell::on_delete), window.get());
    g_signal_connect(widget, "destroy", G_CALLBACK(&GtkShell::on_destroy), window.get());
    g_signal_connect(widget, "configure-event", G_CALLBACK(&GtkShell::on_configure), window.get());
    g_signal_connect(widget, "window-state-event", G_CALLBACK(&GtkShell::on_window_state), window.get());
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(&GtkShell::on_focus_in), window.get());
    g_signal_connect(widget, "focus-out-event", G_CALLBACK(&GtkShell::on_focus_out), window.get());

    std::string url = config.url;
    while (url.starts_with('/')) url.erase(0, 1);
    webkit_web_view_load_uri(window->view, (std::string(kOrigin) + "/" + url).c_str());

    {
      std::lock_guard lock(cache_mutex_);
      WindowGeometry g;
      g.width = static_cast<std::uint32_t>(config.width);
      g.height = static_cast<std::uint32_t>(config.height);
      g.visible = config.visible;
      cache_[config.label] = g;
      order_.push_back(config.label);
      facts_[config.label] = {WindowAbilities{config.minimizable, config.maximizable, config.resizable, config.closable},
                              window->native};
    }
    by_native_[window->native] = window.get();
    windows_[config.label] = std::move(window);
    if (config.maximized) gtk_window_maximize(GTK_WINDOW(widget));
    if (config.visible) {
      gtk_widget_show_all(widget);
      if (config.focus) gtk_window_present(GTK_WINDOW(widget));
    } else {
      gtk_widget_show(view);
    }
    return {};
  }

  bool has_window(std::string_view label) const override {
    std::lock_guard lock(cache_mutex_);
    return cache_.find(label) != cache_.end();
  }

  std::vector<std::string> window_labels() const override {
    std::lock_guard lock(cache_mutex_);
    return order_;
  }

  std::optional<std::string> focused_window() const override {
    std::lock_guard lock(cache_mutex_);
    return focused_;
  }

  ShellResult show(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_widget_show_all(w.widget); });
  }
  ShellResult hide(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_widget_hide(w.widget); });
  }
  ShellResult set_focus(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_window_present(GTK_WINDOW(w.widget)); });
  }
  ShellResult minimize(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_window_iconify(GTK_WINDOW(w.widget)); });
  }
  ShellResult unminimize(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_window_deiconify(GTK_WINDOW(w.widget)); });
  }
  ShellResult maximize(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_window_maximize(GTK_WINDOW(w.widget)); });
  }
  ShellResult unmaximize(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_window_unmaximize(GTK_WINDOW(w.widget)); });
  }
  ShellResult toggle_maximize(std::string_view label) override {
    return with_window(label, [](Window& w) {
      if (gtk_window_is_maximized(GTK_WINDOW(w.widget)))
        gtk_window_unmaximize(GTK_WINDOW(w.widget));
      else
        gtk_window_maximize(GTK_WINDOW(w.widget));
    });
  }
  ShellResult close(std::string_view label) override {
    // Like the window manager's close button: the page may hold it back.
    return with_window(label, [this](Window& w) { request_close(w); });
  }
  ShellResult destroy(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_widget_destroy(w.widget); });
  }
  ShellResult set_title(std::string_view label, std::string_view title) override {
    std::string text(title);
    return with_window(label, [&](Window& w) { gtk_window_set_title(GTK_WINDOW(w.widget), text.c_str()); });
  }
  ShellResult set_theme(std::string_view label, std::optional<std::string> theme) override {
    return with_window(label, [&](Window&) {
      // GTK keeps one theme preference for the process; the page draws its own colours.
      GtkSettings* settings = gtk_settings_get_default();
      if (settings) g_object_set(settings, "gtk-application-prefer-dark-theme", theme == "dark", nullptr);
    });
  }
  ShellResult set_decorations(std::string_view label, bool decorations) override {
    return with_window(label, [&](Window& w) { gtk_window_set_decorated(GTK_WINDOW(w.widget), decorations); });
  }
  ShellResult start_dragging(std::string_view label) override {
    return with_window(label, [](Window& w) {
      GdkDisplay* display = gtk_widget_get_display(w.widget);
      GdkSeat* seat = gdk_display_get_default_seat(display);
      int x = 0, y = 0;
      gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
      gtk_window_begin_move_drag(GTK_WINDOW(w.widget), 1, x, y, GDK_CURRENT_TIME);
    });
  }
  ShellResult set_size(std::string_view label, double width, double height) override {
    return with_window(label, [&](Window& w) {
      int scale = gtk_widget_get_scale_factor(w.widget);
      gtk_window_resize(GTK_WINDOW(w.widget), static_cast<int>(width) / scale, static_cast<int>(height) / scale);
    });
  }
  ShellResult set_position(std::string_view label, std::int32_t x, std::int32_t y) override {
    return with_window(label, [&](Window& w) {
      int scale = gtk_widget_get_scale_factor(w.widget);
      gtk_window_move(GTK_WINDOW(w.widget), x / scale, y / scale);
    });
  }

  std::optional<WindowGeometry> geometry(std::string_view label) const override {
    std::lock_guard lock(cache_mutex_);
    auto it = cache_.find(label);
    if (it == cache_.end()) return std::nullopt;
    return it->second;
  }

  std::vector<Monitor> monitors() const override {
    std::lock_guard lock(cache_mutex_);
    return monitors_;
  }

  ShellResult emit_text_to(std::string_view label, std::string_view event, std::string payload) override {
    if (!has_window(label)) return std::unexpected(str_cat("window `", label, "` not found"));
    std::string target(label);
    std::string script = event_script(event, target, payload);
    post_to_main([this, target, script, name = std::string(event), payload = std::move(payload)] {
      if (auto it = windows_.find(target); it != windows_.end()) run_script(*it->second, script);
      listeners_.deliver(target, name, payload);
    });
    return {};
  }

  void emit_text_all(std::string_view event, std::string payload) override {
    std::string script = event_script(event, std::nullopt, payload);
    post_to_main([this, script, name = std::string(event), payload = std::move(payload)] {
      for (auto& [label, window] : windows_) run_script(*window, script);
      listeners_.deliver("", name, payload);
    });
  }

  ShellResult popup_menu(std::string_view label, const std::vector<MenuItem>& items, double x, double y,
                         std::function<void(std::optional<std::string>)> chosen) override {
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::unexpected(std::string("window not found"));
    auto state = std::make_shared<MenuState>();
    state->chosen = std::move(chosen);
    GtkWidget* menu = build_menu(items, state);
    g_object_set_data_full(G_OBJECT(menu), "quorvane-menu-state", new std::shared_ptr<MenuState>(state),
                           [](gpointer p) { delete static_cast<std::shared_ptr<MenuState>*>(p); });
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                       // "activate" of the item comes after "deactivate"; decide once the loop is idle.
                       g_idle_add(
                           +[](gpointer data) -> gboolean {
                             auto* menu_widget = GTK_WIDGET(data);
                             auto* holder = static_cast<std::shared_ptr<MenuState>*>(
                                 g_object_get_data(G_OBJECT(menu_widget), "quorvane-menu-state"));
                             if (holder && !(*holder)->answered) {
                               (*holder)->answered = true;
                               (*holder)->chosen(std::nullopt);
                             }
                             gtk_widget_destroy(menu_widget);
                             g_object_unref(menu_widget);
                             return G_SOURCE_REMOVE;
                           },
                           g_object_ref(shell));
                     }),
                     nullptr);
    gtk_menu_attach_to_widget(GTK_MENU(menu), it->second->widget, nullptr);
    gtk_widget_show_all(menu);
    GdkRectangle rect{static_cast<int>(x), static_cast<int>(y), 1, 1};
    GdkWindow* anchor = gtk_widget_get_window(GTK_WIDGET(it->second->view));
    // Shown from a posted job, with no event of its own: without a trigger the menu takes
    // no grab, so neither the keyboard nor a click elsewhere would reach it.
    GdkEvent* trigger = gtk_get_current_event();
    if (!trigger) {
      trigger = gdk_event_new(GDK_BUTTON_PRESS);
      trigger->button.window = GDK_WINDOW(g_object_ref(anchor));
      trigger->button.time = GDK_CURRENT_TIME;
      trigger->button.button = 1;
      gdk_event_set_device(trigger, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(anchor))));
    }
    gtk_menu_popup_at_rect(GTK_MENU(menu), anchor, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
    return {};
  }

  ShellResult eval(std::string_view label, std::string_view script) override {
    return with_window(label, [&](Window& w) { run_script(w, std::string(script)); });
  }

  ShellResult open_url(std::string_view url) override {
    GError* error = nullptr;
    std::string text(url);
    if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
      std::string message = error ? error->message : "the URL could not be opened";
      if (error) g_error_free(error);
      return std::unexpected(message);
    }
    return {};
  }

  void register_plugin(ShellPlugin plugin) override { plugins_.push_back(std::move(plugin)); }

  ListenerId listen_window(std::string_view label, std::string event, HostListener listener) override {
    return listeners_.listen(label, std::move(event), std::move(listener));
  }
  void unlisten_window(ListenerId id) override { listeners_.unlisten(id); }

  ShellResult add_window_event_handler(std::string_view label, WindowEventHandler handler) override {
    if (!has_window(label)) return std::unexpected(str_cat("window `", label, "` not found"));
    listeners_.add_handler(label, std::move(handler));
    return {};
  }

  std::expected<WindowAbilities, std::string> window_abilities(std::string_view label) const override {
    std::lock_guard lock(cache_mutex_);
    auto it = facts_.find(label);
    if (it == facts_.end()) return std::unexpected(str_cat("window `", label, "` not found"));
    return it->second.abilities;
  }

  std::expected<NativeWindow, std::string> native_window(std::string_view label) const override {
    std::lock_guard lock(cache_mutex_);
    auto it = facts_.find(label);
    if (it == facts_.end()) return std::unexpected(str_cat("window `", label, "` not found"));
    return it->second.native;
  }

  OverlayWindows* overlay_windows() override { return &overlays_; }

  std::expected<ScreenPosition, std::string> pointer_position() const override {
    // Asked from workers too: a connection of our own, one caller at a time, never GDK's.
    std::lock_guard lock(pointer_mutex_);
    if (!pointer_display_) pointer_display_ = XOpenDisplay(nullptr);
    if (!pointer_display_) return std::unexpected(std::string("the pointer position cannot be read: no display"));
    ::Window root = DefaultRootWindow(pointer_display_), root_back = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(pointer_display_, root, &root_back, &child, &x, &y, &wx, &wy, &mask))
      return std::unexpected(std::string("the pointer is on another screen"));
    return ScreenPosition{static_cast<double>(x), static_cast<double>(y)};
  }

  std::expected<NativeWindow, std::string> window_at(std::int32_t x, std::int32_t y) override {
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) return std::unexpected(std::string("no X11 display"));
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    ::Window root = DefaultRootWindow(display);
    gdk_x11_display_error_trap_push(gdk_display);
    // Our windows by the child of the root that holds them (the window manager's frame).
    std::map<::Window, Window*> ours;
    for (auto& [label, w] : windows_)
      if (::Window top = root_child(display, root, w->widget)) ours[top] = w.get();
    NativeWindow found = 0;
    ::Window root_back = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root_back, &parent, &children, &count)) {
      for (unsigned i = count; i-- > 0;) {  // top of the stack first
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable || a.c_class == InputOnly)
          continue;
        if (x < a.x || y < a.y || x >= a.x + a.width + 2 * a.border_width || y >= a.y + a.height + 2 * a.border_width)
          continue;
        auto it = ours.find(children[i]);
        if (it != ours.end() && it->second->ignores_pointer) continue;  // looked through, as the pointer goes
        found = it == ours.end() ? 0 : it->second->native;
        break;
      }
      if (children) XFree(children);
    }
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    return found;
  }

  ShellResult set_ignore_cursor_events(std::string_view label, bool ignore) override {
    return with_window(label, [&](Window& w) {
      w.ignores_pointer = ignore;
      // An empty input shape: the X server hands the pointer to whatever lies beneath. GTK keeps
      // the widget's shape and applies it again whenever the window is realized.
      cairo_region_t* nothing = cairo_region_create();
      gtk_widget_input_shape_combine_region(w.widget, ignore ? nothing : nullptr);
      cairo_region_destroy(nothing);
    });
  }

  ShellResult begin_keyboard_move(std::string_view label) override {
    return with_window(label, [](Window& w) {
      int x = 0, y = 0;
      gdk_device_get_position(pointer_device(w.widget), nullptr, &x, &y);
      gtk_window_begin_move_drag(GTK_WINDOW(w.widget), 0, x, y, GDK_CURRENT_TIME);
    });
  }

  ShellResult begin_keyboard_resize(std::string_view label) override {
    return with_window(label, [](Window& w) {
      int x = 0, y = 0;
      gdk_device_get_position(pointer_device(w.widget), nullptr, &x, &y);
      gtk_window_begin_resize_drag(GTK_WINDOW(w.widget), GDK_WINDOW_EDGE_SOUTH_EAST, 0, x, y, GDK_CURRENT_TIME);
    });
  }

 private:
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

  struct MenuState {
    std::function<void(std::optional<std::string>)> chosen;
    bool answered = false;
  };
  struct MenuChoice {
    std::shared_ptr<MenuState> state;
    std::string id;
  };

  static void on_menu_item(GtkMenuItem*, gpointer data) {
    auto* choice = static_cast<MenuChoice*>(data);
    if (!choice->state->answered) {
      choice->state->answered = true;
      choice->state->chosen(choice->id);
    }
  }
  static void delete_menu_choice(gpointer data, GClosure*) { delete static_cast<MenuChoice*>(data); }

  template <class F>
  ShellResult with_window(std::string_view label, F&& f) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::unexpected(str_cat("window `", label, "` not found"));
    f(*it->second);
    return {};
  }

  static void add_script(WebKitUserContentManager* manager, const std::string& source) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }

  static void set_icon(GtkWindow* window, const std::vector<std::uint8_t>& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, pixbuf);
    }
    g_object_unref(loader);
  }

  void run_script(Window& w, const std::string& script) {
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  void request_close(Window& w) {
    // Pages that listen for the close request decide themselves; others close.
    const bool page_decides = core_.page_decides_close(w.label);
    // The window's own hook hears of the close first, as the window system would tell it.
    overlays_.parent_message(w.native, window_message::kClose);
    WindowEvent event{w.label, WindowEventKind::close_requested};
    if (window_event_handler_) window_event_handler_(event);
    listeners_.notify(event);
    if (page_decides)
      run_script(w, event_script(kCloseRequestedEvent, w.label, "null"));
    else
      gtk_widget_destroy(w.widget);
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto served = self->core_.serve(path ? path : "");
    if (!served) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    auto* bytes = new std::vector<std::uint8_t>(std::move(served->bytes));
    GInputStream* stream = g_memory_input_stream_new_from_data(
        bytes->data(), static_cast<gssize>(bytes->size()), nullptr);
    g_object_set_data_full(G_OBJECT(stream), "quorvane-bytes", bytes,
                           [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); });
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
    webkit_uri_scheme_response_set_content_type(response, served->mime_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : served->headers)
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }

  // The page's message as UTF-8 ("", no invocation, when it is no string), or
  // nothing when it holds an unpaired surrogate: that has no UTF-8 form, and
  // converting it anyway cuts the text short without telling. Every byte
  // counts, a NUL included, so that nothing after one is dropped unseen.
  static std::optional<std::string> message_text(JSCValue* value) {
    if (!jsc_value_is_string(value)) return std::string();
    auto check = GRef<JSCValue>::adopt(
        jsc_context_evaluate(jsc_value_get_context(value), "(text) => text.isWellFormed()", -1));
    if (!check || !jsc_value_is_function(check.get())) return std::nullopt;
    auto verdict = GRef<JSCValue>::adopt(jsc_value_function_call(check.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE));
    if (!verdict || !jsc_value_to_boolean(verdict.get())) return std::nullopt;
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    if (!bytes) return std::string();
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text = data ? std::string(data, size) : std::string();
    g_bytes_unref(bytes);
    return text;
  }

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* window = static_cast<Window*>(data);
    GtkShell* self = window->shell;
    webkit_script_message_reply_ref(reply);
    // The reply is given later, in the message's own context. The last copy of the holder
    // may go on the thread that answered; WebKit's objects are released on the main thread
    // only (elsewhere, or a context of our own, corrupts its heap under large replies).
    struct ReplyHolder {
      WebKitScriptMessageReply* reply;
      JSCContext* context;
      ReplyHolder(WebKitScriptMessageReply* r, JSCContext* c) : reply(r), context(JSC_CONTEXT(g_object_ref(c))) {}
      ReplyHolder(const ReplyHolder&) = delete;
      ReplyHolder& operator=(const ReplyHolder&) = delete;
      ~ReplyHolder() {
        if (g_main_context_is_owner(g_main_context_default())) {
          release(new std::pair(reply, context));
          return;
        }
        g_idle_add_full(G_PRIORITY_DEFAULT, release, new std::pair(reply, context), nullptr);
      }
      static gboolean release(gpointer data) {
        std::unique_ptr<std::pair<WebKitScriptMessageReply*, JSCContext*>> held(
            static_cast<std::pair<WebKitScriptMessageReply*, JSCContext*>*>(data));
        webkit_script_message_reply_unref(held->first);
        g_object_unref(held->second);
        return G_SOURCE_REMOVE;
      }
    };
    auto holder = std::make_shared<ReplyHolder>(reply, jsc_value_get_context(value));

    const char* uri = webkit_web_view_get_uri(window->view);
    const bool local_origin = uri && std::string_view(uri).starts_with(std::string(kOrigin) + "/");
    Responder::Sink answered = [holder, alive = self->alive_](Answer answer) {
      // Replies go out on the main thread, wherever the answer was given.
      post_while_alive(alive, [holder, text = reply_envelope(answer)] {
        JSCValue* result = jsc_value_new_string(holder->context, text.c_str());
        webkit_script_message_reply_return_value(holder->reply, result);
        g_object_unref(result);
      });
    };
    auto message = message_text(value);
    if (!message) {
      Responder(std::move(answered)).reject(kNotUnicode);
      return TRUE;
    }
    self->core_.receive(*self, self->command_handler_, *message, window->label, local_origin, std::move(answered));
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const char* uri = webkit_uri_request_get_uri(request);
      // The web view shows only our own pages; nothing navigates it elsewhere.
      if (!uri || !std::string_view(uri).starts_with(std::string(kOrigin) + "/")) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;  // the page draws its own context menus
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->shell->request_close(*window);
    return TRUE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    GtkShell* self = window->shell;
    std::string label = window->label;
    self->overlays_.parent_message(window->native, window_message::kNcDestroy);
    self->by_native_.erase(window->native);
    {
      std::lock_guard lock(self->cache_mutex_);
      self->facts_.erase(self->facts_.find(label));
      self->cache_.erase(self->cache_.find(label));
      std::erase(self->order_, label);
      if (self->focused_ == label) self->focused_.reset();
    }
    self->core_.window_gone(label);
    auto node = self->windows_.extract(label);
    WindowEvent event{label, WindowEventKind::destroyed};
    if (self->window_event_handler_) self->window_event_handler_(event);
    self->listeners_.notify(event);
    self->listeners_.forget(label);
    if (self->windows_.empty() && self->running_) gtk_main_quit();
  }

  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    auto before = window->shell->geometry(window->label);
    window->shell->refresh_geometry(*window, widget);
    auto after = window->shell->geometry(window->label);
    // The page hears of its window's moves and new sizes, as the window system reports them.
    if (before && after) {
      if (before->x != after->x || before->y != after->y)
        window->shell->run_script(*window, event_script("kesti://move", window->label,
                                                        Json{{"x", after->x}, {"y", after->y}}.dump()));
      if (before->width != after->width || before->height != after->height)
        window->shell->run_script(
            *window, event_script("kesti://resize", window->label,
                                  Json{{"width", after->width}, {"height", after->height}}.dump()));
    }
    if (before && after && (before->width != after->width || before->height != after->height))
      window->shell->overlays_.parent_message(window->native, window_message::kSize);
    if (window->shell->window_event_handler_)
      window->shell->window_event_handler_({window->label, WindowEventKind::moved});
    return FALSE;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* window = static_cast<Window*>(data);
    GtkShell* self = window->shell;
    std::string label = window->label;
    for (auto& plugin : self->plugins_)
      if (plugin.on_page_load) plugin.on_page_load(*self, label);
  }

  // The band along the window's border, in logical pixels, where a press resizes it.
  static constexpr int kResizeBorder = 6;

  static std::optional<GdkWindowEdge> resize_edge(Window& w, double x, double y) {
    GtkWindow* gtk_window = GTK_WINDOW(w.widget);
    if (!gtk_window_get_resizable(gtk_window) || gtk_window_is_maximized(gtk_window)) return std::nullopt;
    int width = gtk_widget_get_allocated_width(w.widget), height = gtk_widget_get_allocated_height(w.widget);
    bool left = x < kResizeBorder, right = x >= width - kResizeBorder;
    bool top = y < kResizeBorder, bottom = y >= height - kResizeBorder;
    if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
    if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
    if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    if (bottom) return GDK_WINDOW_EDGE_SOUTH;
    if (left) return GDK_WINDOW_EDGE_WEST;
    if (right) return GDK_WINDOW_EDGE_EAST;
    return std::nullopt;
  }

  static const char* edge_cursor_name(GdkWindowEdge edge) {
    switch (edge) {
      case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
      case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
      case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
      case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
      case GDK_WINDOW_EDGE_NORTH: return "n-resize";
      case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
      case GDK_WINDOW_EDGE_WEST: return "w-resize";
      default: return "e-resize";
    }
  }

  // The web view fills the window, so its coordinates are the window's.
  static gboolean on_edge_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* w = static_cast<Window*>(data);
    auto edge = resize_edge(*w, event->x, event->y);
    if (edge) {
      GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(event->window), edge_cursor_name(*edge));
      gdk_window_set_cursor(event->window, cursor);
      if (cursor) g_object_unref(cursor);
      w->edge_cursor = true;
    } else if (w->edge_cursor) {
      gdk_window_set_cursor(event->window, nullptr);
      w->edge_cursor = false;
    }
    return FALSE;  // the page still sees the move
  }

  static gboolean on_edge_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
    auto edge = resize_edge(*w, event->x, event->y);
    if (!edge) return FALSE;
    gtk_window_begin_resize_drag(GTK_WINDOW(w->widget), *edge, static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
    return TRUE;
  }

  static GdkDevice* pointer_device(GtkWidget* widget) {
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  }

  // The child of the root window that holds this window, once it is on the screen.
  static ::Window root_child(Display* display, ::Window root, GtkWidget* widget) {
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return 0;
    ::Window current = gdk_x11_window_get_xid(gdk_window);
    for (int depth = 0; depth < 16; ++depth) {
      ::Window root_back = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display, current, &root_back, &parent, &children, &count)) return 0;
      if (children) XFree(children);
      if (parent == root) return current;
      current = parent;
    }
    return 0;
  }

  GtkWidget* window_widget(NativeWindow native) {
    auto it = by_native_.find(native);
    return it == by_native_.end() ? nullptr : it->second->widget;
  }

  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
    auto* window = static_cast<Window*>(data);
    {
      std::lock_guard lock(window->shell->cache_mutex_);
      auto& g = window->shell->cache_[window->label];
      g.visible = !(event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN);
      // The window manager drops a hidden window's states; it is still maximised for the
      // session the close flow stores after hiding it.
      if (g.visible) {
        g.maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
        g.minimized = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
      }
    }
    window->shell->refresh_geometry(*window, widget);
    return FALSE;
  }

  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    {
      std::lock_guard lock(window->shell->cache_mutex_);
      window->shell->focused_ = window->label;
    }
    if (window->shell->window_event_handler_)
      window->shell->window_event_handler_({window->label, WindowEventKind::focused});
    return FALSE;
  }

  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    {
      std::lock_guard lock(window->shell->cache_mutex_);
      if (window->shell->focused_ == window->label) window->shell->focused_.reset();
    }
    if (window->shell->window_event_handler_)
      window->shell->window_event_handler_({window->label, WindowEventKind::unfocused});
    return FALSE;
  }

  // Physical pixels, as the placement records keep them.
  void refresh_geometry(Window& w, GtkWidget* widget) {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    int scale = gtk_widget_get_scale_factor(widget);
    std::vector<Monitor> monitors;
    GdkDisplay* display = gtk_widget_get_display(widget);
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      int s = gdk_monitor_get_scale_factor(monitor);
      monitors.push_back({area.x * s, area.y * s, static_cast<std::uint32_t>(area.width * s),
                          static_cast<std::uint32_t>(area.height * s), static_cast<double>(s)});
    }
    // A hidden window (the page conceals it while it closes) reports the position GTK would ask
    // for, not where it stands: keep the last known one, which is what the session stores.
    const bool placed = gtk_widget_get_mapped(widget);
    std::lock_guard lock(cache_mutex_);
    const bool known = cache_.contains(w.label);
    auto& g = cache_[w.label];
    if (placed || !known) {
      g.x = x * scale;
      g.y = y * scale;
    }
    g.width = static_cast<std::uint32_t>(width * scale);
    g.height = static_cast<std::uint32_t>(height * scale);
    g.scale = scale;
    monitors_ = std::move(monitors);
  }

  static GdkPixbuf* icon_pixbuf(const RgbaImage& image) {
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                  static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    return pixbuf;
  }

  // The item's label with its access key, after an icon column when the menu has icons.
  static GtkWidget* labelled_item(const MenuItem& item, bool icon_column) {
    const std::string text = mnemonic_label(item.label);
    GtkWidget* widget = item.checkable ? gtk_check_menu_item_new() : gtk_menu_item_new();
    if (item.checkable) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
    GtkWidget* label = gtk_accel_label_new("");
    gtk_label_set_text_with_mnemonic(GTK_LABEL(label), text.c_str());
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), widget);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), widget);
    if (!icon_column) {
      gtk_container_add(GTK_CONTAINER(widget), label);
      return widget;
    }
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* image = nullptr;
    if (item.icon && !item.icon->rgba.empty()) {
      GdkPixbuf* pixbuf = icon_pixbuf(*item.icon);
      image = gtk_image_new_from_pixbuf(pixbuf);
      g_object_unref(pixbuf);
    } else {
      image = gtk_image_new();
    }
    gtk_widget_set_size_request(image, 16, 16);
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(widget), box);
    return widget;
  }

  GtkWidget* build_menu(const std::vector<MenuItem>& items, const std::shared_ptr<MenuState>& state) {
    GtkWidget* menu = gtk_menu_new();
    const bool icon_column = std::ranges::any_of(items, [](const MenuItem& item) { return item.icon.has_value(); });
    for (const auto& item : items) {
      GtkWidget* widget = nullptr;
      if (item.label.empty() && item.items.empty()) {
        widget = gtk_separator_menu_item_new();
      } else {
        widget = labelled_item(item, icon_column);
      }
      gtk_widget_set_sensitive(widget, item.enabled);
      if (!item.items.empty()) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_menu(item.items, state));
      } else if (!item.id.empty()) {
        g_signal_connect_data(widget, "activate", G_CALLBACK(&GtkShell::on_menu_item), new MenuChoice{state, item.id},
                              &GtkShell::delete_menu_choice, GConnectFlags(0));
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    return menu;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    const ShellSetup& setup = self->core_.setup();
    webkit_application_info_set_name(info, setup.identity.name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(setup.version_major),
                                        static_cast<guint64>(setup.version_minor),
                                        static_cast<guint64>(setup.version_patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkShell::on_automation_create_view), self);
  }

  // The automation session drives our windows; it gets the main window first.
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<GtkShell*>(data);
    if (auto it = self->windows_.find(kMainLabel); it != self->windows_.end()) return it->second->view;
    if (!self->windows_.empty()) return self->windows_.begin()->second->view;
    return nullptr;
  }

  ShellCore core_;
  GtkShellOptions options_;
  // Cleared when the shell goes; jobs posted to the main thread check it first.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::thread::id main_thread_;
  GRef<WebKitWebContext> web_context_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;  // main thread only
  mutable std::mutex cache_mutex_;  // guards what other threads read
  std::map<std::string, WindowGeometry, std::less<>> cache_;
  std::vector<std::string> order_;
  std::optional<std::string> focused_;
  std::vector<Monitor> monitors_;
  struct WindowFacts {
    WindowAbilities abilities;
    NativeWindow native = 0;
  };
  std::map<std::string, WindowFacts, std::less<>> facts_;  // under cache_mutex_
  std::map<NativeWindow, Window*> by_native_;             // main thread only
  NativeWindow next_native_ = 1;
  std::vector<ShellPlugin> plugins_;
  WindowListeners listeners_;
  GtkOverlayWindows overlays_;
  mutable std::mutex pointer_mutex_;
  mutable Display* pointer_display_ = nullptr;
  std::function<bool(Invocation&)> command_handler_;
  std::function<void(const WindowEvent&)> window_event_handler_;
  std::function<ShellResult()> setup_;
  std::optional<int> exit_code_;
  bool running_ = false;
};

}  // namespace

std::unique_ptr<Shell> make_gtk_shell(ShellSetup setup, GtkShellOptions options) {
  return std::make_unique<GtkShell>(std::move(setup), options);
}

bool init_gtk(int& argc, char**& argv) {
  gdk_set_allowed_backends("x11");
  return gtk_init_check(&argc, &argv);
}

}  // namespace quorvane::platform
