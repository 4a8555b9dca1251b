#pragma once

#include <memory>

#include "platform/dialogs.hpp"

namespace quorvane::platform {

class Shell;

// The GtkFileChooserNative backend. Construct and destroy on the main thread;
// destroying it closes any dialog still open and answers it as cancelled, so
// that no worker waits for a main loop that has ended.
std::unique_ptr<Dialogs> make_gtk_dialogs(Shell& shell);

}  // namespace quorvane::platform
