#pragma once

#include "platform/shell_core.hpp"

namespace quorvane {

struct AppContext;

// The shell's set-up from the application's context: identity, icon, page
// scripts, the embedded assets with their policy, the permission gates. The
// context must outlive every shell built from it.
platform::ShellSetup shell_setup_for(const AppContext& context);

}  // namespace quorvane
