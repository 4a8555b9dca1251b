/*
 * Keeps a mutex-guarded copy of each window's position, size, state and focus, which other code
 * reads without asking GTK. watch_geometry connects four GTK signals whose handlers receive the
 * Window as their data, then update the copy directly or through refresh_geometry. Configure and
 * focus changes also go to the window event handler, and moves and resizes to the page. The mutex
 * covers only the data: handlers let go of it before they call refresh_geometry, the getters or a
 * callback.
 */
#include <gtk/gtk.h>

#include <utility>

#include "platform/gtk/gtk_shell_internal.hpp"

namespace quorvane::platform {

namespace {

using Window = GtkShell::Window;

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  // Copies from before and after the refresh show what changed: x going from 100 to 140 at the
  // same size sends only the move event. Without an earlier entry there is nothing to compare, so
  // the page hears nothing.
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
  // Sent for each configure event, a pure resize included.
  if (window->shell->window_event_handler_)
    window->shell->window_event_handler_({window->label, WindowEventKind::moved});
  // FALSE lets GTK carry on with its own handling of the event.
  return FALSE;
}

gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  {
    std::lock_guard lock(window->shell->cache_mutex_);
    auto& g = window->shell->cache_[window->label];
    // Only a withdrawn window counts as not visible; an iconified one is cached as both visible
    // and minimized.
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

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  {
    std::lock_guard lock(window->shell->cache_mutex_);
    window->shell->focused_ = window->label;
  }
  if (window->shell->window_event_handler_)
    window->shell->window_event_handler_({window->label, WindowEventKind::focused});
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  {
    std::lock_guard lock(window->shell->cache_mutex_);
    // Another window may have taken the focus already: if B's focus-in arrives before A's
    // focus-out, B must stay recorded.
    if (window->shell->focused_ == window->label) window->shell->focused_.reset();
  }
  if (window->shell->window_event_handler_)
    window->shell->window_event_handler_({window->label, WindowEventKind::unfocused});
  return FALSE;
}

}  // namespace

// The cache follows the window system's reports of the window.
void GtkShell::watch_geometry(Window& window) {
  GtkWidget* widget = window.widget;
  // The signals keep this raw pointer, so the Window must stay at the same address until its
  // widget is destroyed.
  g_signal_connect(widget, "configure-event", G_CALLBACK(&on_configure), &window);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(&on_window_state), &window);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(&on_focus_in), &window);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(&on_focus_out), &window);
}

std::optional<WindowGeometry> GtkShell::geometry(std::string_view label) const {
  std::lock_guard lock(cache_mutex_);
  auto it = cache_.find(label);
  if (it == cache_.end()) return std::nullopt;
  return it->second;
}

std::vector<Monitor> GtkShell::monitors() const {
  std::lock_guard lock(cache_mutex_);
  return monitors_;
}

// Physical pixels, as the placement records keep them.
void GtkShell::refresh_geometry(Window& w, GtkWidget* widget) {
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  // GTK reports logical units: 800 by 600 at scale 2 is cached as 1600 by 1200.
  int scale = gtk_widget_get_scale_factor(widget);
  std::vector<Monitor> monitors;
  GdkDisplay* display = gtk_widget_get_display(widget);
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area, work;
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    // Each monitor is multiplied by its own scale factor, which may differ from the window's.
    int s = gdk_monitor_get_scale_factor(monitor);
    monitors.push_back({area.x * s, area.y * s, static_cast<std::uint32_t>(area.width * s),
                        static_cast<std::uint32_t>(area.height * s), static_cast<double>(s),
                        ScreenArea{work.x * s, work.y * s, static_cast<std::uint32_t>(work.width * s),
                                   static_cast<std::uint32_t>(work.height * s)}});
  }
  // A hidden window (the page conceals it while it closes) reports the position GTK would ask
  // for, not where it stands: keep the last known one, which is what the session stores.
  const bool placed = gtk_widget_get_mapped(widget);
  std::lock_guard lock(cache_mutex_);
  // Asked before the indexing below, which inserts a missing entry. A new entry takes GTK's
  // position even when unmapped, as there is no older one to keep.
  const bool known = cache_.contains(w.label);
  auto& g = cache_[w.label];
  if (placed || !known) {
    g.x = x * scale;
    g.y = y * scale;
  }
  g.width = static_cast<std::uint32_t>(width * scale);
  g.height = static_cast<std::uint32_t>(height * scale);
  g.scale = scale;
  // Swapped in whole under the lock, so monitors() returns either the old list or the new one.
  monitors_ = std::move(monitors);
}

}  // namespace quorvane::platform
