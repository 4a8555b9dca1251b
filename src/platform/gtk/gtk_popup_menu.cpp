/*
 * Builds a native GTK menu from a tree of items, shows it at a point in a window's web view and
 * reports the outcome through one callback. Every item that can be chosen, at any depth, shares
 * one state with the top menu, and its flag lets the callback run at most once. A choice answers
 * from the item's "activate"; a menu closed without one answers with nothing from an idle job,
 * which then destroys the menu. The call itself returns without waiting for the user.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/gtk/gtk_shell_internal.hpp"
#include "platform/shell_resources.hpp"

namespace quorvane::platform {

namespace {

struct MenuState {
  std::function<void(std::optional<std::string>)> chosen;
  bool answered = false;
};
struct MenuChoice {
  // Each item holds a share of the state, so submenu items and the top menu test the same flag.
  std::shared_ptr<MenuState> state;
  std::string id;
};

void on_menu_item(GtkMenuItem*, gpointer data) {
  auto* choice = static_cast<MenuChoice*>(data);
  if (!choice->state->answered) {
    choice->state->answered = true;
    choice->state->chosen(choice->id);
  }
}
// GLib calls this when the signal closure goes, so a choice lives as long as its item's handler.
void delete_menu_choice(gpointer data, GClosure*) { delete static_cast<MenuChoice*>(data); }

// Rows are packed RGBA, 8 bits a channel: a 16 pixel wide image has a stride of 64 bytes. The
// bytes are copied, so the pixbuf does not depend on `image`; the caller owns the reference it
// gets.
GdkPixbuf* icon_pixbuf(const RgbaImage& image) {
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

// The item's label with its access key, after an icon column when the menu has icons.
GtkWidget* labelled_item(const MenuItem& item, bool icon_column) {
  const std::string text = mnemonic_label(item.label);
  GtkWidget* widget = item.checkable ? gtk_check_menu_item_new() : gtk_menu_item_new();
  // Setting the check emits "activate" itself. It happens before build_menu connects its handler,
  // so the initial state is not taken for a choice.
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
    // An item without pixels gets an empty image, which keeps its label in line with the others.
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
  // Decided for each level apart: an icon in a submenu does not indent its parent's items.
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
      // An item with children only opens them; its own id, if it has one, is not reported.
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_menu(item.items, state));
    } else if (!item.id.empty()) {
      g_signal_connect_data(widget, "activate", G_CALLBACK(&on_menu_item), new MenuChoice{state, item.id},
                            &delete_menu_choice, GConnectFlags(0));
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  return menu;
}

}  // namespace

ShellResult GtkShell::popup_menu(std::string_view label, const std::vector<MenuItem>& items, double x, double y,
                                 std::function<void(std::optional<std::string>)> chosen) {
  auto it = windows_.find(label);
  // On this path the callback is never run; the error is the only answer.
  if (it == windows_.end()) return std::unexpected(std::string("window not found"));
  auto state = std::make_shared<MenuState>();
  state->chosen = std::move(chosen);
  GtkWidget* menu = build_menu(items, state);
  // The menu owns a share of the state too, which the idle job below reads back by this key.
  g_object_set_data_full(G_OBJECT(menu), "quorvane-menu-state", new std::shared_ptr<MenuState>(state),
                         [](gpointer p) { delete static_cast<std::shared_ptr<MenuState>*>(p); });
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     // "activate" of the item comes after "deactivate"; decide once the loop is idle.
                     g_idle_add(
                         +[](gpointer data) -> gboolean {
                           auto* menu_widget = GTK_WIDGET(data);
                           auto* holder = static_cast<std::shared_ptr<MenuState>*>(
                               g_object_get_data(G_OBJECT(menu_widget), "quorvane-menu-state"));
                           // After a choice the flag is already set and only the clean-up remains;
                           // Escape or a click elsewhere leaves it false and answers nullopt.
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
  // Fractions are cut off, so 10.7 becomes 10; the one-pixel box is relative to the view's own
  // window.
  GdkRectangle rect{static_cast<int>(x), static_cast<int>(y), 1, 1};
  GdkWindow* anchor = gtk_widget_get_window(GTK_WIDGET(it->second->view));
  // Shown from a posted job, with no event of its own: without a trigger the menu takes
  // no grab, so neither the keyboard nor a click elsewhere would reach it.
  GdkEvent* trigger = gtk_get_current_event();
  if (!trigger) {
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // The event needs a reference of its own, as gdk_event_free releases the window along with it.
    trigger->button.window = GDK_WINDOW(g_object_ref(anchor));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = 1;
    gdk_event_set_device(trigger, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(anchor))));
  }
  gtk_menu_popup_at_rect(GTK_MENU(menu), anchor, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  return {};
}

}  // namespace quorvane::platform
