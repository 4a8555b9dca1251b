#pragma once

#include <memory>

#include "platform/shell.hpp"

namespace quorvane {
struct AppContext;
}

namespace quorvane::platform {

struct GtkShellOptions {
  // Started by WebKitWebDriver: allow automation and hand it our web views.
  bool automation = false;
};

// The GTK3 + WebKitGTK backend of the shell. Construct on the main thread after
// gtk_init; it serves the context's embedded assets to every web view.
std::unique_ptr<Shell> make_gtk_shell(const AppContext& context, GtkShellOptions options);

// gtk_init, with X11 forced (window placement and the pointer need it).
// Answers false when no display can be opened.
bool init_gtk(int& argc, char**& argv);

}  // namespace quorvane::platform
