// How every program the launcher starts is started: with the time of the
// user's act (so the window manager gives it the focus), startup
// notification, and without the settings this program made for itself.
#pragma once

#include "platform/linux/owned_handles_linux.h"

#include <gio/gio.h>

namespace kavri::platform {

/// Main thread: the display's launch context, or a plain one without a display.
GObjectOwned<GAppLaunchContext> make_launch_context();

} // namespace kavri::platform
