#pragma once

#include <memory>

#include "platform/shell.hpp"
#include "platform/shell_core.hpp"

namespace quorvane::platform {

struct GtkShellOptions {
  // Started by WebKitWebDriver: allow automation and hand it our web views.
  bool automation = false;
};

// The GTK3 + WebKitGTK backend of the shell. Construct on the main thread after
// gtk_init; every web view gets the set-up's scripts and assets.
std::unique_ptr<Shell> make_gtk_shell(ShellSetup setup, GtkShellOptions options);

// gtk_init, with X11 forced (window placement and the pointer need it).
// Answers false when no display can be opened.
bool init_gtk(int& argc, char**& argv);

}  // namespace quorvane::platform
