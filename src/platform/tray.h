// The tray icon "main_tray" and its menu.
#pragma once

#include "core/tray_menu.h"

#include <expected>
#include <string>
#include <vector>

namespace kavri::platform {

/// Creates the icon the first time (with these actions), later only swaps
/// the menu; the actions of the first call stay. A chosen menu item runs
/// its action through run_tray_menu_item. Which gesture on the icon itself
/// toggles the window is the backend's to choose, by what its tray host
/// offers: a click on the icon where the host reports one, another button
/// where the host keeps the click for the menu.
std::expected<void, std::string> set_tray_menu(const std::vector<TrayMenuItem>& menu, const TrayActions& actions);

/// Takes the icon off the tray and forgets its actions; the next
/// set_tray_menu makes a new icon with the actions it is given.
void remove_tray_icon();

} // namespace kavri::platform
