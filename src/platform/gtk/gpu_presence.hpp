#pragma once

typedef struct _GAppLaunchContext GAppLaunchContext;

namespace quorvane::platform {

// Whether the machine has a GPU device; without one, GL is drawn by the CPU.
bool gpu_device_present();

// Without a GPU the web views draw on the CPU, and the GL set-up that only finds that out
// costs every start hundreds of milliseconds: GDK's probe for GL visuals, WebKit's
// check for its DMA-BUF renderer and its host-side look-up of the render device each
// bring up the software GL driver. Turns them off through their variables, unless the
// user set them. Before GTK and WebKit start.
void skip_gl_setup_without_gpu();

// Programs the shell starts (the opener's browser) get the user's environment, without
// the variables set above.
void forget_gl_setup_choice(GAppLaunchContext* context);

}  // namespace quorvane::platform
