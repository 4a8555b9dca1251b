#pragma once

#include "lib/managed_state.hpp"
#include "platform/shell.hpp"
#include "platform/task_runtime.hpp"

namespace quorvane {

struct AppContext;

// The running application as commands see it: the shell, the task runtime, the
// managed state and the built-in context.
struct App {
  platform::Shell& shell;
  platform::TaskRuntime& runtime;
  const AppContext& context;
  ManagedState state;
};

}  // namespace quorvane
