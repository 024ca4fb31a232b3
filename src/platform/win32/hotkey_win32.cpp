// Global key combinations through RegisterHotKey on the backend's hidden
// window: Windows posts WM_HOTKEY to the main thread, which owns it.
#include "platform/hotkey.h"

#include "core/log.h"
#include "platform/win32/hotkey_keys_win32.h"
#include "platform/win32/message_window_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace kavri::platform {
namespace {

struct Registration {
    KeyCombination combination;
    int id = 0; // the hotkey id given to Windows, unique among ours
};

struct HotkeyState {
    std::function<void(UserEventTime)> on_press;
    std::vector<Registration> registrations;
};

HotkeyState& state() {
    static HotkeyState s;
    return s;
}

// Ids below 0xC000 are the program's to choose; the lowest free one is
// taken so that registering again and again never runs out.
int free_hotkey_id(const std::vector<Registration>& registrations) {
    int id = 1;
    while (std::ranges::any_of(registrations, [id](const Registration& r) { return r.id == id; })) ++id;
    return id;
}

LRESULT on_hotkey(WPARAM id, LPARAM) {
    auto& s = state();
    const bool ours = std::ranges::any_of(s.registrations,
                                          [id](const Registration& r) { return static_cast<WPARAM>(r.id) == id; });
    // Windows also posts its own ids (IDHOT_SNAPDESKTOP, IDHOT_SNAPWINDOW)
    // here, and a press may still be queued when its hotkey goes away.
    if (ours && s.on_press) s.on_press(static_cast<UserEventTime>(GetMessageTime()));
    return 0;
}

} // namespace

void init_hotkeys(std::function<void(UserEventTime event_time)> on_press) {
    state().on_press = std::move(on_press);
    set_message_handler(WM_HOTKEY, on_hotkey);
}

std::expected<void, std::string> register_hotkey(const KeyCombination& combination) {
    auto& s = state();
    if (std::ranges::any_of(s.registrations, [&](const Registration& r) { return r.combination == combination; }))
        return {};
    const HWND window = message_window();
    if (window == nullptr) return std::unexpected("no window to receive hotkeys");
    const auto virtual_key = virtual_key_for(combination.key);
    if (!virtual_key) return std::unexpected("the key " + combination.key + " is not on the keyboard");
    const int id = free_hotkey_id(s.registrations);
    // MOD_NOREPEAT: holding the combination down gives one WM_HOTKEY.
    if (RegisterHotKey(window, id, hotkey_modifiers(combination.modifiers) | MOD_NOREPEAT, *virtual_key) == 0) {
        const DWORD error = GetLastError();
        // Windows gives the same error for a combination it keeps for
        // itself (several Windows-key ones) as for one another program holds.
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED)
            return std::unexpected("the key combination is held by another program or by Windows itself");
        return std::unexpected(windows_error_text(error));
    }
    s.registrations.push_back({combination, id});
    return {};
}

std::expected<void, std::string> unregister_hotkey(const KeyCombination& combination) {
    auto& s = state();
    auto it =
        std::ranges::find_if(s.registrations, [&](const Registration& r) { return r.combination == combination; });
    if (it == s.registrations.end()) return std::unexpected("the key combination is not registered");
    const int id = it->id;
    s.registrations.erase(it);
    // Forgotten here either way: Windows refuses only when it holds no such
    // hotkey for this window, so none will be delivered.
    if (UnregisterHotKey(message_window(), id) == 0) return std::unexpected(windows_error_text(GetLastError()));
    return {};
}

void shutdown_hotkeys() {
    auto& s = state();
    for (const Registration& r : s.registrations)
        if (UnregisterHotKey(message_window(), r.id) == 0)
            log_info("a hotkey was no longer held: " + windows_error_text(GetLastError()));
    s.registrations.clear();
    s.on_press = nullptr;
    set_message_handler(WM_HOTKEY, nullptr);
}

} // namespace kavri::platform
