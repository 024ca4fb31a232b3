/*
 * Holds the one in-memory desktop, made on first use, and plays the user's part by calling the
 * handlers the program stored in it.
 */
#include "platform/null/desktop_state_null.h"

namespace kavri::platform {

NullDesktop& null_desktop() {
    static NullDesktop desktop;
    return desktop;
}

// Assigns in place, so references from null_desktop() stay valid.
void reset_null_desktop() { null_desktop() = NullDesktop{}; }

void press_null_hotkey(UserEventTime event_time) {
    auto& desktop = null_desktop();
    if (!desktop.hotkeys.empty() && desktop.on_hotkey_press) desktop.on_hotkey_press(event_time);
}

bool choose_null_tray_item(std::string_view item_id) {
    auto& desktop = null_desktop();
    if (!desktop.tray_menu) return false;
    run_tray_menu_item(item_id, desktop.tray_actions);
    return true;
}

} // namespace kavri::platform
