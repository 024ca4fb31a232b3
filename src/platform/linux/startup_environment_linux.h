// Environment settings the program makes for itself at start-up, before the
// toolkit reads them, and keeps away from the programs it opens.
#pragma once

#include <gio/gio.h>

namespace kavri::platform {

/// Call before gtk_init; a setting the user made stays as the user made it.
void set_startup_environment();

/// Call after gtk_init: takes back what only the toolkit's start-up reads.
void end_toolkit_startup_environment();

/// Programs opened through `context` start with the environment the user
/// gave this program, without the settings it made for itself.
void remove_startup_environment(GAppLaunchContext* context);

} // namespace kavri::platform
