// The applications of the in-memory desktop; starting one only records it.
#include "platform/installed_apps.h"

#include "platform/null/desktop_state_null.h"

#include <algorithm>

namespace kavri::platform {

void start_installed_apps_listing() { publish_installed_apps(null_desktop().installed_apps); }

// The list is published once, at the start: nothing goes on to stop.
void stop_installed_apps_listing() {}

std::expected<void, std::string> launch_installed_app(std::string_view id) {
    const auto list = installed_apps();
    if (std::ranges::none_of(*list.apps, [&](const InstalledApp& app) { return app.id == id; }))
        return std::unexpected("no such application: " + std::string(id));
    null_desktop().launched.emplace_back(id);
    return {};
}

} // namespace kavri::platform
