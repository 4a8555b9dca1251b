// The desktop program: the GTK shell around the application host.
#include <cstring>
#include <iostream>

#include "lib/app_config.hpp"
#include "platform/gtk/gtk_shell.hpp"

int main(int argc, char** argv) {
  bool automation = false;
  // Starts at 1 to skip the program name; an argument other than the flag is passed over here
  // without an error.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
  if (!quorvane::platform::init_gtk(argc, argv)) {
    std::cerr << "Quorvane could not start: no display\n";
    return 101;
  }
  // Declared before the shell, so it is destroyed after it.
  auto context = quorvane::build_app_context(quorvane::embedded_asset_table(), quorvane::product_version());
  auto shell = quorvane::platform::make_gtk_shell(context, {automation});
  return shell->run(context.config.windows);
}
