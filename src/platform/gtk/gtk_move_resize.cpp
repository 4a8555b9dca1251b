/*
 * Starts window moves and resizes and leaves the drag itself to the window manager. Pointer events
 * on the web view are tested against a thin band along the border: motion there changes the
 * cursor, and a primary press there begins a resize from that edge. The methods that take a label
 * start a drag from the pointer's current position instead, with no event to work from.
 */
#include <gtk/gtk.h>

#include <optional>

#include "platform/gtk/gtk_shell_internal.hpp"

namespace quorvane::platform {

namespace {

using Window = GtkShell::Window;

// The band along the window's border, in logical pixels, where a press resizes it.
constexpr int kResizeBorder = 6;

// Corners are tested before sides, because a point in a corner lies in two bands at once. In a
// window of 800 by 600, the point (797, 3) is in the right band, as 797 >= 794, and in the top
// one, so the answer is north-east. A window that is maximized or not resizable has no edges.
std::optional<GdkWindowEdge> resize_edge(Window& w, double x, double y) {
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

const char* edge_cursor_name(GdkWindowEdge edge) {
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
gboolean on_edge_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  auto edge = resize_edge(*w, event->x, event->y);
  if (edge) {
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(event->window), edge_cursor_name(*edge));
    gdk_window_set_cursor(event->window, cursor);
    if (cursor) g_object_unref(cursor);
    // Remembers that the cursor was set here: the first move off the band resets it once, and
    // later moves leave the page's own cursor alone.
    w->edge_cursor = true;
  } else if (w->edge_cursor) {
    gdk_window_set_cursor(event->window, nullptr);
    w->edge_cursor = false;
  }
  return FALSE;  // the page still sees the move
}

// TRUE keeps the press from the page once a resize has begun. Other presses pass through, as does
// GDK's extra double-click event, which has a type of its own.
gboolean on_edge_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  auto edge = resize_edge(*w, event->x, event->y);
  if (!edge) return FALSE;
  gtk_window_begin_resize_drag(GTK_WINDOW(w->widget), *edge, static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

GdkDevice* pointer_device(GtkWidget* widget) {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
}

}  // namespace

// The handlers keep the address of `window`, so it must not move or go away while the view can
// still emit these signals.
void GtkShell::enable_edge_resizing(Window& window, GtkWidget* view) {
  // An undecorated window still resizes from its edges.
  gtk_widget_add_events(view, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(&on_edge_motion), &window);
  g_signal_connect(view, "button-press-event", G_CALLBACK(&on_edge_press), &window);
}

ShellResult GtkShell::start_dragging(std::string_view label) {
  return with_window(label, [](Window& w) {
    GdkDisplay* display = gtk_widget_get_display(w.widget);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    // Button 1 is the one the user is expected to be holding; its release ends the move.
    gtk_window_begin_move_drag(GTK_WINDOW(w.widget), 1, x, y, GDK_CURRENT_TIME);
  });
}

ShellResult GtkShell::begin_keyboard_move(std::string_view label) {
  return with_window(label, [](Window& w) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer_device(w.widget), nullptr, &x, &y);
    // Button 0 tells GDK that the drag comes from the keyboard, with no held button.
    gtk_window_begin_move_drag(GTK_WINDOW(w.widget), 0, x, y, GDK_CURRENT_TIME);
  });
}

ShellResult GtkShell::begin_keyboard_resize(std::string_view label) {
  return with_window(label, [](Window& w) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer_device(w.widget), nullptr, &x, &y);
    // The bottom right corner follows the pointer, while the top left one stays where it is.
    gtk_window_begin_resize_drag(GTK_WINDOW(w.widget), GDK_WINDOW_EDGE_SOUTH_EAST, 0, x, y, GDK_CURRENT_TIME);
  });
}

}  // namespace quorvane::platform
