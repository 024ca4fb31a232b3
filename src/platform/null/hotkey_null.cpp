/*
 * Keeps the registered combinations and the single press handler in the null desktop, where
 * press_null_hotkey reads both: a press reaches the handler only while at least one combination is
 * registered.
 */
#include "platform/hotkey.h"

#include "platform/null/desktop_state_null.h"

#include <algorithm>

namespace kavri::platform {

void init_hotkeys(std::function<void(UserEventTime event_time)> on_press) {
    null_desktop().on_hotkey_press = std::move(on_press);
}

std::expected<void, std::string> register_hotkey(const KeyCombination& combination) {
    auto& desktop = null_desktop();
    // Checked first, so a combination in held_elsewhere is refused even when it is already
    // registered here.
    if (std::ranges::find(desktop.held_elsewhere, combination) != desktop.held_elsewhere.end())
        return std::unexpected("the key combination is held by another program");
    // Registering again succeeds without a second entry, so one unregister_hotkey is enough.
    if (std::ranges::find(desktop.hotkeys, combination) == desktop.hotkeys.end())
        desktop.hotkeys.push_back(combination);
    return {};
}

std::expected<void, std::string> unregister_hotkey(const KeyCombination& combination) {
    auto& hotkeys = null_desktop().hotkeys;
    auto it = std::ranges::find(hotkeys, combination);
    if (it == hotkeys.end()) return std::unexpected("the key combination is not registered");
    hotkeys.erase(it);
    return {};
}

void shutdown_hotkeys() {
    auto& desktop = null_desktop();
    desktop.hotkeys.clear();
    desktop.on_hotkey_press = nullptr;
}

} // namespace kavri::platform
