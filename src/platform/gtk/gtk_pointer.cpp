#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <map>

#include "platform/gtk/gtk_shell_internal.hpp"

namespace quorvane::platform {

namespace {

// The child of the root window that holds this window, once it is on the screen.
::Window root_child(Display* display, ::Window root, GtkWidget* widget) {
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

}  // namespace

std::expected<ScreenPosition, std::string> GtkShell::pointer_position() const {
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

std::expected<NativeWindow, std::string> GtkShell::window_at(std::int32_t x, std::int32_t y) {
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

ShellResult GtkShell::set_ignore_cursor_events(std::string_view label, bool ignore) {
  return with_window(label, [&](Window& w) {
    w.ignores_pointer = ignore;
    // An empty input shape: the X server hands the pointer to whatever lies beneath. GTK keeps
    // the widget's shape and applies it again whenever the window is realized.
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(w.widget, ignore ? nothing : nullptr);
    cairo_region_destroy(nothing);
  });
}

}  // namespace quorvane::platform
