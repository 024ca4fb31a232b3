// Desktop notifications (the notification server of the session).
#pragma once

#include <string>

namespace kavri::platform {

/// Sends one notification and returns at once: the call to the server goes
/// out in the background, so a missing or slow server never holds up the
/// main loop. A notification that cannot be shown is logged.
void show_desktop_notification(const std::string& summary, const std::string& body);

} // namespace kavri::platform
