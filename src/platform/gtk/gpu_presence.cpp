#include "platform/gtk/gpu_presence.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quorvane::platform {

namespace {

// The last names the render device that WebKit's host side would otherwise look up by
// bringing up the software GL driver (and its compiler) in this process only to find
// none; no DRM device is behind it, as behind none there would be. The web process sets
// up its own GL either way.
constexpr const char* kSettings[][2] = {{"GDK_GL", "disable"},
                                        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                                        {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null"}};

// Filled once, before GTK and WebKit start their threads.
std::vector<std::string>& set_here() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

bool gpu_device_present() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", error);
}

void skip_gl_setup_without_gpu() {
  if (gpu_device_present()) return;
  for (const auto& [name, value] : kSettings) {
    if (std::getenv(name)) continue;
    ::setenv(name, value, 0);
    set_here().emplace_back(name);
  }
}

void forget_gl_setup_choice(GAppLaunchContext* context) {
  for (const auto& name : set_here()) g_app_launch_context_unsetenv(context, name.c_str());
}

}  // namespace quorvane::platform
