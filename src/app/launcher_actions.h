// What the hotkey, the tray and the snippet and settings commands do to the
// launcher window, the tray menu and the registered hotkey.
#pragma once

#include "core/tray_menu.h"
#include "platform/event_loop.h"

#include <expected>
#include <string>
#include <string_view>

namespace kavri {

/// Hides the launcher window when it is shown, else shows and focuses it.
/// `event_time` is the time of the user event that asked for it.
void toggle_launcher_window(platform::UserEventTime event_time);

/// Shows the launcher window (when hidden) and brings it to the front with
/// the keyboard focus.
void show_and_focus_launcher_window(platform::UserEventTime event_time);

void hide_launcher_window_if_shown();

/// Shows the launcher on one of its tabs ("snippets"): the page asks for the
/// tab with take_requested_tab when it is shown, so a window that is shown
/// already is shown afresh.
void show_launcher_on_tab(std::string tab);

/// The tab asked for since the page last asked, once; empty when none was.
std::string take_requested_tab();

/// What the tray's items and its icon do: toggle this window, copy the
/// snippet now at a position of the file, quit with exit code 0.
TrayActions tray_actions();

/// A click on the tray menu item `item_id`: "toggle", "quit" or "snippet_N".
void on_tray_menu_click(std::string_view item_id);

/// Builds the tray menu from the snippet file and installs it (creating the
/// icon the first time).
std::expected<void, std::string> rebuild_tray();

/// rebuild_tray for callers that go on either way (start-up, a snippet
/// change that has been written): a failure is logged, not returned.
void rebuild_tray_reporting();

/// After a snippet change has been written, from any thread:
/// rebuild_tray_reporting on the main thread (at once when called there);
/// changes that come while a rebuild is waiting are taken in by it.
void rebuild_tray_soon();

/// Start-up: the stored shortcut, or Control+Space when it does not parse.
void register_startup_hotkey();

/// After a successful settings save: unregister the old text's combination
/// and register the new one, each only when its text parses.
void reregister_hotkey(std::string_view old_shortcut, std::string_view new_shortcut);

} // namespace kavri
