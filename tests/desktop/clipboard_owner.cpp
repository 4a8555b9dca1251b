// Test helper: owns the CLIPBOARD selection with the given targets, each served
// from a file (`clipboard_owner text/html=page.html UTF8_STRING=page.txt`), until
// another program takes the selection or this one is ended. Prints "ready" once
// it owns the selection.
#include <gtk/gtk.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Item {
  std::string target;
  std::string bytes;
};

std::vector<Item> items;

void serve(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer) {
  const Item& item = items.at(info);
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         reinterpret_cast<const guchar*>(item.bytes.data()), static_cast<gint>(item.bytes.size()));
}

void lost(GtkClipboard*, gpointer) { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto equals = arg.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "expected TARGET=FILE, got %s\n", argv[i]);
      return 2;
    }
    std::ifstream file(arg.substr(equals + 1), std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", arg.c_str() + equals + 1);
      return 2;
    }
    items.push_back({arg.substr(0, equals), std::string(std::istreambuf_iterator<char>(file), {})});
  }
  std::vector<GtkTargetEntry> targets;
  for (std::size_t i = 0; i < items.size(); ++i)
    targets.push_back({const_cast<gchar*>(items[i].target.c_str()), 0, static_cast<guint>(i)});
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!gtk_clipboard_set_with_data(clipboard, targets.data(), static_cast<guint>(targets.size()), serve, lost,
                                   nullptr)) {
    std::fprintf(stderr, "could not own the clipboard\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
