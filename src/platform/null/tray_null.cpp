// The menu is kept as given; the icon has no gesture of its own, so the
// "toggle" item is the only way to toggle from the tray.
#include "platform/tray.h"

#include "platform/null/desktop_state_null.h"

namespace kavri::platform {

std::expected<void, std::string> set_tray_menu(const std::vector<TrayMenuItem>& menu, const TrayActions& actions) {
    auto& desktop = null_desktop();
    if (desktop.refuse_tray) return std::unexpected("the tray refused the menu");
    if (!desktop.tray_menu) desktop.tray_actions = actions;
    desktop.tray_menu = menu;
    return {};
}

void remove_tray_icon() {
    auto& desktop = null_desktop();
    desktop.tray_menu.reset();
    desktop.tray_actions = {};
}

} // namespace kavri::platform
