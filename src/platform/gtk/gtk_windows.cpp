/*
 * Creates GTK windows, carries out commands on them by label and takes them down again.
 * create_window builds the widget and its web view, connects the signals, and records the window
 * in several maps before showing it. Commands reach the Window through with_window, while queries
 * read the mutex-guarded maps. The close button and close() both end in request_close, which
 * either asks the page or destroys the widget. Every destruction of a widget arrives in
 * on_destroy, which undoes the records and ends the main loop after the last window.
 */
#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "core/identity.hpp"
#include "platform/gtk/gtk_shell_internal.hpp"

namespace quorvane::platform {

namespace {

using Window = GtkShell::Window;

// Decodes the PNG in memory. On a decoding failure the window is left without this icon and no
// error is reported.
void set_icon(GtkWindow* window, const std::vector<std::uint8_t>& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    // The pixbuf belongs to the loader. The window takes its own reference, so the loader can be
    // released afterwards.
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, pixbuf);
  }
  g_object_unref(loader);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->shell->request_close(*window);
  // TRUE stops GTK's default handler, which would destroy the window even if the page wants to
  // hold the close back.
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  GtkShell* self = window->shell;
  // A copy, because the label is still needed while the Window's records are being removed.
  std::string label = window->label;
  // Sent while by_native_ still holds the window, so window_widget can still resolve the handle
  // during this message.
  self->overlays_.parent_message(window->native, window_message::kNcDestroy);
  self->by_native_.erase(window->native);
  {
    std::lock_guard lock(self->cache_mutex_);
    // Erasing by iterator needs an existing entry. create_window fills both maps before it shows
    // the window, and they are emptied here.
    self->facts_.erase(self->facts_.find(label));
    self->cache_.erase(self->cache_.find(label));
    std::erase(self->order_, label);
    if (self->focused_ == label) self->focused_.reset();
  }
  self->core_.window_gone(label);
  // The extracted node keeps the Window alive until this function returns, while windows_ already
  // lacks it for the handlers called below.
  auto node = self->windows_.extract(label);
  WindowEvent event{label, WindowEventKind::destroyed};
  if (self->window_event_handler_) self->window_event_handler_(event);
  // Listeners are told before they are forgotten; the other order would drop those of this label
  // before they hear of the destruction.
  self->listeners_.notify(event);
  self->listeners_.forget(label);
  // Checked after the handlers, so a window created by one of them keeps the loop running.
  // gtk_main_quit is valid only inside a running main loop, hence running_.
  if (self->windows_.empty() && self->running_) gtk_main_quit();
}

}  // namespace

ShellResult GtkShell::create_window(const WindowConfig& config) {
  if (windows_.contains(config.label))
    return std::unexpected(str_cat("a window with the label `", config.label, "` already exists"));
  auto window = std::make_unique<Window>();
  window->shell = this;
  window->label = config.label;
  window->native = next_native_++;

  // A frameless window that never takes the focus is kept out of the window manager's
  // hands: no frame of its own that would catch the pointer, never activated.
  bool unmanaged = !config.focusable && !config.decorations;
  // A popup window bypasses the window manager, while a toplevel is managed by it.
  GtkWidget* widget = gtk_window_new(unmanaged ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  window->widget = widget;
  gtk_window_set_title(GTK_WINDOW(widget), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(widget), static_cast<int>(config.width), static_cast<int>(config.height));
  // A limit may be given for one dimension only. A min_width of 400 alone gives a minimum of 400
  // by 0, and a missing maximum becomes G_MAXINT16, in effect no limit. The mask tells GTK which
  // pair to heed, so an unset pair is not read as zeros.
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
  // A position needs both coordinates; with only one of them, neither is used.
  if (config.x && config.y) gtk_window_move(GTK_WINDOW(widget), static_cast<int>(*config.x), static_cast<int>(*config.y));
  if (core_.setup().icon) set_icon(GTK_WINDOW(widget), *core_.setup().icon);
  if (!config.focusable) gtk_window_set_focus_on_map(GTK_WINDOW(widget), FALSE);
  if (config.transparent) {
    // The visual has to be set before the widget is realized, so this comes ahead of showing it.
    // Without an RGBA visual the window keeps its default one.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)))
      gtk_widget_set_visual(widget, visual);
    gtk_widget_set_app_paintable(widget, TRUE);
  }

  GtkWidget* view = create_web_view(*window, config);
  enable_edge_resizing(*window, view);
  gtk_container_add(GTK_CONTAINER(widget), view);

  // The handlers hold the raw pointer. It stays valid when the unique_ptr moves into windows_,
  // since the Window itself does not move.
  g_signal_connect(widget, "delete-event", G_CALLBACK(&on_delete), window.get());
  g_signal_connect(widget, "destroy", G_CALLBACK(&on_destroy), window.get());
  watch_geometry(*window);

  {
    // Seeds the records from the configuration, so that has_window and geometry answer before
    // GTK's first report. order_ keeps the labels in order of creation.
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
  // Must come before the next line, which moves the pointer out and leaves `window` empty.
  by_native_[window->native] = window.get();
  windows_[config.label] = std::move(window);
  // Maximizing before the window is shown makes GTK apply it when the window is mapped.
  if (config.maximized) gtk_window_maximize(GTK_WINDOW(widget));
  if (config.visible) {
    gtk_widget_show_all(widget);
    if (config.focus) gtk_window_present(GTK_WINDOW(widget));
  } else {
    // Marks only the view as visible; it appears once its window is shown.
    gtk_widget_show(view);
  }
  return {};
}

bool GtkShell::has_window(std::string_view label) const {
  std::lock_guard lock(cache_mutex_);
  return cache_.find(label) != cache_.end();
}

std::vector<std::string> GtkShell::window_labels() const {
  std::lock_guard lock(cache_mutex_);
  return order_;
}

std::optional<std::string> GtkShell::focused_window() const {
  std::lock_guard lock(cache_mutex_);
  return focused_;
}

ShellResult GtkShell::show(std::string_view label) {
  return with_window(label, [](Window& w) { gtk_widget_show_all(w.widget); });
}
ShellResult GtkShell::hide(std::string_view label) {
  return with_window(label, [](Window& w) { gtk_widget_hide(w.widget); });
}
ShellResult GtkShell::set_focus(std::string_view label) {
  return with_window(label, [](Window& w) { gtk_window_present(GTK_WINDOW(w.widget)); });
}
ShellResult GtkShell::minimize(std::string_view label) {
  return with_window(label, [](Window& w) { gtk_window_iconify(GTK_WINDOW(w.widget)); });
}
ShellResult GtkShell::unminimize(std::string_view label) {
  return with_window(label, [](Window& w) { gtk_window_deiconify(GTK_WINDOW(w.widget)); });
}
ShellResult GtkShell::maximize(std::string_view label) {
  return with_window(label, [](Window& w) { gtk_window_maximize(GTK_WINDOW(w.widget)); });
}
ShellResult GtkShell::unmaximize(std::string_view label) {
  return with_window(label, [](Window& w) { gtk_window_unmaximize(GTK_WINDOW(w.widget)); });
}
ShellResult GtkShell::toggle_maximize(std::string_view label) {
  return with_window(label, [](Window& w) {
    // Asks GTK for the current state instead of the cached flag.
    if (gtk_window_is_maximized(GTK_WINDOW(w.widget)))
      gtk_window_unmaximize(GTK_WINDOW(w.widget));
    else
      gtk_window_maximize(GTK_WINDOW(w.widget));
  });
}
ShellResult GtkShell::close(std::string_view label) {
  // Like the window manager's close button: the page may hold it back.
  return with_window(label, [this](Window& w) { request_close(w); });
}
ShellResult GtkShell::destroy(std::string_view label) {
  // Skips the close request, so the page cannot hold it back. on_destroy runs within this call and
  // frees the Window, so `w` must not be used afterwards.
  return with_window(label, [](Window& w) { gtk_widget_destroy(w.widget); });
}
ShellResult GtkShell::set_title(std::string_view label, std::string_view title) {
  // GTK needs a NUL-terminated string, which a string_view does not promise. The lambda refers to
  // this local, so with_window has to finish it before returning.
  std::string text(title);
  return with_window(label, [&](Window& w) { gtk_window_set_title(GTK_WINDOW(w.widget), text.c_str()); });
}
ShellResult GtkShell::set_theme(std::string_view label, std::optional<std::string> theme) {
  return with_window(label, [&](Window&) {
    // GTK keeps one theme preference for the process; the page draws its own colours.
    GtkSettings* settings = gtk_settings_get_default();
    // Only "dark" turns the preference on; no theme or any other name turns it off.
    if (settings) g_object_set(settings, "gtk-application-prefer-dark-theme", theme == "dark", nullptr);
  });
}
ShellResult GtkShell::set_decorations(std::string_view label, bool decorations) {
  return with_window(label, [&](Window& w) { gtk_window_set_decorated(GTK_WINDOW(w.widget), decorations); });
}

ShellResult GtkShell::set_size(std::string_view label, double width, double height) {
  return with_window(label, [&](Window& w) {
    // Takes physical pixels, the unit of the cache, and divides them for GTK: 1600 by 1200 at
    // scale 2 asks for 800 by 600. Fractions are cut off, so 1601 also gives 800. The cache
    // changes only when GTK reports the new size.
    int scale = gtk_widget_get_scale_factor(w.widget);
    gtk_window_resize(GTK_WINDOW(w.widget), static_cast<int>(width) / scale, static_cast<int>(height) / scale);
  });
}
ShellResult GtkShell::set_position(std::string_view label, std::int32_t x, std::int32_t y) {
  return with_window(label, [&](Window& w) {
    int scale = gtk_widget_get_scale_factor(w.widget);
    // Integer division rounds toward zero, so at scale 2 an x of -101 becomes -50.
    gtk_window_move(GTK_WINDOW(w.widget), x / scale, y / scale);
  });
}

std::expected<WindowAbilities, std::string> GtkShell::window_abilities(std::string_view label) const {
  std::lock_guard lock(cache_mutex_);
  // These are the abilities recorded at creation; later calls such as set_decorations do not alter
  // them.
  auto it = facts_.find(label);
  if (it == facts_.end()) return std::unexpected(str_cat("window `", label, "` not found"));
  return it->second.abilities;
}

std::expected<NativeWindow, std::string> GtkShell::native_window(std::string_view label) const {
  std::lock_guard lock(cache_mutex_);
  auto it = facts_.find(label);
  if (it == facts_.end()) return std::unexpected(str_cat("window `", label, "` not found"));
  return it->second.native;
}

void GtkShell::request_close(Window& w) {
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

GtkWidget* GtkShell::window_widget(NativeWindow native) {
  // by_native_ is read and changed without the mutex, so call this on the thread that creates and
  // destroys the windows. An unknown or already destroyed handle gives nullptr.
  auto it = by_native_.find(native);
  return it == by_native_.end() ? nullptr : it->second->widget;
}

}  // namespace quorvane::platform
