/*
 * Lays invisible input windows over a GTK window and turns the pointer events they catch into
 * messages for a procedure given at creation. An overlay is created hidden, gets its size and is
 * shown when it is placed, and reports a leave only after tracking has been asked for. Callers
 * work in device pixels and GDK in logical ones, so sizes and positions are converted by the
 * widget's scale factor on the way in and out. Procedures and hooks may call back into this class,
 * so state is updated before they run.
 */
#include "platform/gtk/gtk_overlay_windows.hpp"

#include <gtk/gtk.h>

namespace quorvane::platform {

namespace message = window_message;

// Owned by the overlay map, while the signal handlers hold a plain pointer to it. They must
// therefore be disconnected before it is freed.
struct GtkOverlayWindows::Overlay {
  GtkOverlayWindows* owner = nullptr;
  NativeWindow name = 0;
  NativeWindow parent = 0;
  GtkWidget* widget = nullptr;  // the parent's window widget
  GdkWindow* window = nullptr;
  OverlayProcedure procedure;
  std::int32_t width = 0, height = 0;  // logical pixels
  // Set by track_leave and cleared just before the leave message goes out, so one request yields
  // at most one leave.
  bool tracking = false;
  std::vector<gulong> handlers;

  // Once this returns, the overlay may be gone, so callers read and write its fields before the
  // call and not after it.
  std::intptr_t send(std::uint32_t msg, std::intptr_t lparam) {
    auto copy = procedure;  // the procedure may destroy this overlay
    return copy(name, msg, 0, lparam);
  }
  bool inside(double x, double y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Scaling comes before the cast, so half a logical pixel is kept: at scale 2, 150.5 becomes 301
  // and not 300.
  std::intptr_t screen(double x_root, double y_root) const {
    int scale = gtk_widget_get_scale_factor(widget);
    return pack_point(static_cast<std::int32_t>(x_root * scale), static_cast<std::int32_t>(y_root * scale));
  }
};

namespace {

using Overlay = GtkOverlayWindows::Overlay;

// The parent's widget receives the events of every window registered to it; these pick out ours.
gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* o = static_cast<Overlay*>(data);
  if (event->window != o->window) return FALSE;
  // While a button is held, the grab also delivers motion from outside the overlay; that is
  // swallowed without a message.
  if (o->inside(event->x, event->y)) o->send(message::kNcMouseMove, o->screen(event->x_root, event->y_root));
  return TRUE;
}

gboolean on_enter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* o = static_cast<Overlay*>(data);
  if (event->window != o->window) return FALSE;
  // Entering counts as a move, so the procedure hears of the pointer even if it then stays still.
  o->send(message::kNcMouseMove, o->screen(event->x_root, event->y_root));
  return TRUE;
}

gboolean on_leave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* o = static_cast<Overlay*>(data);
  if (event->window != o->window) return FALSE;
  if (o->tracking) {
    o->tracking = false;
    o->send(message::kNcMouseLeave, 0);
  }
  return TRUE;
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* o = static_cast<Overlay*>(data);
  if (event->window != o->window) return FALSE;
  // A double click arrives as a second press as well; its extra event is not ours.
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY)
    o->send(message::kNcLeftButtonDown, o->screen(event->x_root, event->y_root));
  return TRUE;
}

gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* o = static_cast<Overlay*>(data);
  if (event->window != o->window) return FALSE;
  // The press grabbed the pointer: a release elsewhere is not a release over the overlay.
  if (event->button == GDK_BUTTON_PRIMARY && o->inside(event->x, event->y))
    o->send(message::kNcLeftButtonUp, o->screen(event->x_root, event->y_root));
  return TRUE;
}

}  // namespace

GtkOverlayWindows::GtkOverlayWindows(std::function<GtkWidget*(NativeWindow)> toplevel)
    : toplevel_(std::move(toplevel)) {}

GtkOverlayWindows::~GtkOverlayWindows() { destroy_all(); }

void GtkOverlayWindows::destroy_all() {
  // The idle source holds a pointer to this object, so it has to go first. A second call, such as
  // the destructor's, finds nothing left to do.
  if (leave_check_) g_source_remove(leave_check_);
  leave_check_ = 0;
  hooks_.clear();
  while (!overlays_.empty()) destroy_overlay(overlays_.begin()->first);
}

void GtkOverlayWindows::parent_message(NativeWindow parent, std::uint32_t msg) {
  auto it = hooks_.find(parent);
  if (it == hooks_.end()) return;
  // Called through a copy, because the hook may remove or replace itself while it runs.
  auto hook = it->second;
  hook(parent, msg);
}

// Returns 0 on failure. The parent must be realized, since the child window needs an existing GDK
// window to sit in.
NativeWindow GtkOverlayWindows::create_overlay(NativeWindow parent, OverlayProcedure procedure) {
  GtkWidget* widget = toplevel_(parent);
  if (!widget || !gtk_widget_get_realized(widget)) return 0;
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.wclass = GDK_INPUT_ONLY;
  attributes.x = 0;
  attributes.y = 0;
  attributes.width = 1;
  attributes.height = 1;
  attributes.event_mask = GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                          GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK;
  GdkWindow* window = gdk_window_new(gtk_widget_get_window(widget), &attributes, GDK_WA_X | GDK_WA_Y);
  if (!window) return 0;
  // Routes the new window's events to the parent's widget, where the handlers below tell them
  // apart by window.
  gtk_widget_register_window(widget, window);

  auto overlay = std::make_unique<Overlay>();
  overlay->owner = this;
  overlay->name = next_++;
  overlay->parent = parent;
  overlay->widget = widget;
  overlay->window = window;
  overlay->procedure = std::move(procedure);
  Overlay* o = overlay.get();
  o->handlers = {
      g_signal_connect(widget, "motion-notify-event", G_CALLBACK(on_motion), o),
      g_signal_connect(widget, "enter-notify-event", G_CALLBACK(on_enter), o),
      g_signal_connect(widget, "leave-notify-event", G_CALLBACK(on_leave), o),
      g_signal_connect(widget, "button-press-event", G_CALLBACK(on_press), o),
      g_signal_connect(widget, "button-release-event", G_CALLBACK(on_release), o),
  };
  NativeWindow name = o->name;
  // Stored before the create message is sent, so the procedure can already use the name. It may
  // even destroy the overlay, which is why the name was copied out first.
  overlays_.emplace(name, std::move(overlay));
  o->send(message::kCreate, 0);
  return name;
}

void GtkOverlayWindows::destroy_overlay(NativeWindow name) {
  // Taking the node out of the map first makes a repeated or unknown name a no-op, and keeps the
  // overlay alive until the cleanup below is done. GTK wants the window unregistered before it is
  // destroyed.
  auto node = overlays_.extract(name);
  if (!node) return;
  Overlay& o = *node.mapped();
  for (gulong id : o.handlers) g_signal_handler_disconnect(o.widget, id);
  gtk_widget_unregister_window(o.widget, o.window);
  gdk_window_destroy(o.window);
}

void GtkOverlayWindows::place_overlay(NativeWindow name, std::int32_t x, std::int32_t y, std::uint32_t width,
                                      std::uint32_t height) {
  auto it = overlays_.find(name);
  if (it == overlays_.end()) return;
  Overlay& o = *it->second;
  int scale = gtk_widget_get_scale_factor(o.widget);
  // At scale 2, a width of 301 becomes 150, and a width of 1 would become 0, so it is raised to 1.
  o.width = std::max<std::int32_t>(1, static_cast<std::int32_t>(width) / scale);
  o.height = std::max<std::int32_t>(1, static_cast<std::int32_t>(height) / scale);
  gdk_window_move_resize(o.window, x / scale, y / scale, o.width, o.height);
  gdk_window_show(o.window);
  gdk_window_raise(o.window);
  // An overlay that moves away from the pointer is left, as the pointer itself would leave it. Not
  // reported from here: the caller holds the overlay's table.
  if (o.tracking && !leave_check_) leave_check_ = g_idle_add(&GtkOverlayWindows::check_leaves, this);
}

int GtkOverlayWindows::check_leaves(void* data) {
  auto* self = static_cast<GtkOverlayWindows*>(data);
  // Cleared before any procedure runs: this source ends on return, and a placement made from a
  // procedure must be able to queue a new one.
  self->leave_check_ = 0;
  // Names are collected first and looked up again before sending, because a procedure may destroy
  // any overlay, which would break a loop over the map.
  std::vector<NativeWindow> left;
  for (auto& [name, o] : self->overlays_) {
    if (!o->tracking) continue;
    GdkDisplay* display = gdk_window_get_display(o->window);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_window_get_device_position(o->window, pointer, &x, &y, nullptr);
    if (!o->inside(x, y)) left.push_back(name);
  }
  for (NativeWindow name : left) {
    auto it = self->overlays_.find(name);
    if (it == self->overlays_.end() || !it->second->tracking) continue;
    it->second->tracking = false;
    it->second->send(message::kNcMouseLeave, 0);
  }
  return G_SOURCE_REMOVE;
}

// Good for one leave; the caller asks again to hear of the next. An unknown name is ignored.
void GtkOverlayWindows::track_leave(NativeWindow name) {
  if (auto it = overlays_.find(name); it != overlays_.end()) it->second->tracking = true;
}

// One hook per parent: a later one replaces the earlier.
void GtkOverlayWindows::set_parent_hook(NativeWindow parent, ParentHook hook) { hooks_[parent] = std::move(hook); }

void GtkOverlayWindows::remove_parent_hook(NativeWindow parent) { hooks_.erase(parent); }

// Empty when the parent is unknown or has no GDK window yet. The origin is always (0, 0), and 800
// by 600 logical pixels at scale 2 give 1600 by 1200.
std::optional<ClientRect> GtkOverlayWindows::client_rect(NativeWindow parent) {
  GtkWidget* widget = toplevel_(parent);
  if (!widget) return std::nullopt;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return std::nullopt;
  int scale = gtk_widget_get_scale_factor(widget);
  return ClientRect{0, 0, gdk_window_get_width(window) * scale, gdk_window_get_height(window) * scale};
}

// 96 at scale 1 and 192 at scale 2; an unknown parent counts as scale 1.
std::uint32_t GtkOverlayWindows::dpi(NativeWindow parent) {
  GtkWidget* widget = toplevel_(parent);
  return widget ? 96u * static_cast<std::uint32_t>(gtk_widget_get_scale_factor(widget)) : 96u;
}

ScreenPoint GtkOverlayWindows::screen_to_client(NativeWindow parent, ScreenPoint point) {
  GtkWidget* widget = toplevel_(parent);
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!window) return point;
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  int scale = gtk_widget_get_scale_factor(widget);
  // The origin is logical and the point is in device pixels. At scale 2, with the origin at (100,
  // 50), the point (260, 140) becomes (60, 40).
  return {point.x - x * scale, point.y - y * scale};
}

}  // namespace quorvane::platform
