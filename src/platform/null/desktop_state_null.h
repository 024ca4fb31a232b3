// The null backend: a desktop that exists only in memory. Nothing is drawn
// and nothing reaches the operating system; every service records what the
// program asked of it, so that the program and its tests run on any system
// without a display, and a test can read what happened or stage a refusal.
#pragma once

#include "core/clipboard_history.h"
#include "core/installed_app.h"
#include "core/open_window_info.h"
#include "core/shortcut.h"
#include "core/tray_menu.h"
#include "core/window_rules.h"
#include "platform/event_loop.h"
#include "platform/launcher_window.h"
#include "platform/remote_control.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavri::platform {

struct NullWindow {
    OpenWindowInfo info;
    WindowFacts facts;
};

struct NullDesktop {
    // Clipboard: the text on it, and the history the watcher fills.
    std::string clipboard_text;
    ClipboardHistory* watched_history = nullptr;
    std::string last_seen_clipboard;
    bool refuse_clipboard_writes = false;

    // Hotkeys: what is registered, and what "another program" holds.
    std::function<void(UserEventTime)> on_hotkey_press;
    std::vector<KeyCombination> hotkeys;
    std::vector<KeyCombination> held_elsewhere;

    // The launcher window.
    bool window_created = false;
    bool window_visible = false;
    bool window_focused = false;
    UserEventTime focus_time = 0;
    BridgeHandler page_bridge; // where the page's messages would go

    // The tray: the installed menu (none before the first success).
    std::optional<std::vector<TrayMenuItem>> tray_menu;
    TrayActions tray_actions;
    bool refuse_tray = false;

    // The desktop's other windows, and what was asked of them.
    std::vector<NullWindow> windows;
    std::vector<std::uint32_t> activated;

    std::vector<std::string> opened;

    // The installed applications the listing publishes, and those started.
    std::vector<InstalledApp> installed_apps;
    std::vector<std::string> launched;

    std::vector<std::pair<std::string, std::string>> notifications;
    std::function<void(RemoteRequest)> on_remote_request;

    // What `--autostart on` asked to start at login.
    std::optional<std::string> autostart_program;
};

/// The one state of the backend; main thread only, like the real desktops.
NullDesktop& null_desktop();

/// Back to a desktop on which the program has done nothing yet.
void reset_null_desktop();

/// What a user's press of any registered combination does.
void press_null_hotkey(UserEventTime event_time);

/// What a user's choice of the tray menu item `item_id` does; false when
/// there is no tray icon.
bool choose_null_tray_item(std::string_view item_id);

} // namespace kavri::platform
