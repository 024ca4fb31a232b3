// Notifications are recorded; there is no server to show them.
#include "platform/desktop_notification.h"

#include "platform/null/desktop_state_null.h"

namespace kavri::platform {

void show_desktop_notification(const std::string& summary, const std::string& body) {
    null_desktop().notifications.emplace_back(summary, body);
}

} // namespace kavri::platform
