// The applications installed on the desktop, which the Apps tab can start.
#pragma once

#include "core/installed_app.h"

#include <expected>
#include <string>
#include <string_view>

namespace kavri::platform {

/// Main thread, once, after the launcher window is made: lists the
/// applications off the main thread and lists them again whenever they
/// change, publishing each list (installed_app.h) when it is done.
void start_installed_apps_listing();

/// Stops watching for changes and listing again; undoes
/// start_installed_apps_listing, which may follow.
void stop_installed_apps_listing();

/// Starts application `id` of the published list; returns once it has been
/// started, or with the system's error text. Any thread but the main one
/// (a start may wait for the system, and the main thread may be asked).
std::expected<void, std::string> launch_installed_app(std::string_view id);

} // namespace kavri::platform
