#pragma once

#include "lib/managed_state.hpp"
#include "platform/shell.hpp"
#include "platform/task_runtime.hpp"

namespace quorvane {

namespace platform {
class Dialogs;
}

struct AppContext;

// The running application as commands see it: the shell, the task runtime, the
// managed state, the built-in context and the file dialogs.
struct App {
  platform::Shell& shell;
  platform::TaskRuntime& runtime;
  const AppContext& context;
  ManagedState state;
  // The native file dialogs, owned by start-up (or a test) and outliving the
  // application; null where none were wired.
  platform::Dialogs* dialogs = nullptr;
};

}  // namespace quorvane
