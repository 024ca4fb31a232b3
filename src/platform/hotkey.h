// System-wide key combinations.
#pragma once

#include "core/shortcut.h"
#include "platform/event_loop.h"

#include <expected>
#include <functional>
#include <string>

namespace kavri::platform {

/// `on_press` runs on the main thread once per physical press of any
/// registered combination, with the time of the key event.
void init_hotkeys(std::function<void(UserEventTime event_time)> on_press);

/// Fails when the key is unknown to the keyboard or another program holds it.
std::expected<void, std::string> register_hotkey(const KeyCombination& combination);
std::expected<void, std::string> unregister_hotkey(const KeyCombination& combination);

/// Releases every registered combination and forgets `on_press`; undoes
/// init_hotkeys, which may follow.
void shutdown_hotkeys();

} // namespace kavri::platform
