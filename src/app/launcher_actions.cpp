#include "app/launcher_actions.h"

#include "core/app_settings.h"
#include "core/log.h"
#include "core/shortcut.h"
#include "core/snippets.h"
#include "core/tray_menu.h"
#include "platform/clipboard.h"
#include "platform/desktop_notification.h"
#include "platform/event_loop.h"
#include "platform/hotkey.h"
#include "platform/launcher_window.h"
#include "platform/tray.h"

#include <atomic>
#include <utility>

namespace kavri {

namespace {

void copy_snippet(std::size_t position) {
    // The menu remembers positions only: the file as it is now decides.
    const auto snippet = load_snippet_at(position);
    if (!snippet) return;
    if (auto written = platform::write_clipboard_text(snippet->content); !written)
        log_warning("the snippet \"" + snippet->title + "\" was not copied: " + written.error());
}

// The window operations answer only yes or no; a no still deserves a line,
// since the user sees a hotkey or a tray click that did nothing.
void show_window() {
    if (!platform::show_launcher_window()) log_warning("the launcher window could not be shown");
}

void hide_window() {
    if (!platform::hide_launcher_window()) log_warning("the launcher window could not be hidden");
}

void focus_window(platform::UserEventTime event_time) {
    if (!platform::focus_launcher_window(event_time)) log_warning("the launcher window could not take the focus");
}

// A hotkey the desktop refuses leaves the user without a way to open the
// launcher, and the program has no console: each refusal is written to
// stderr once and shown once as a desktop notification that names the way
// out.
void report_hotkey_failure(const KeyCombination& combination, const std::string& reason) {
    const std::string name = shortcut_text(combination);
    log_warning("the hotkey " + name + " cannot be registered: " + reason);
    platform::show_desktop_notification("kavri のホットキー " + name + " を登録できません",
                                        "理由: " + reason +
                                            "\n設定で別のショートカットを選ぶか、デスクトップのキーボード設定で「ka"
                                            "vri --toggle」をキーに割り当ててください。");
}

// Set and taken on the main thread only: by the tray, and by the page's
// command, which runs there.
std::string& requested_tab() {
    static std::string tab;
    return tab;
}

void register_reporting(const KeyCombination& combination) {
    if (auto registered = platform::register_hotkey(combination); !registered)
        report_hotkey_failure(combination, registered.error());
}

} // namespace

void toggle_launcher_window(platform::UserEventTime event_time) {
    if (!platform::launcher_window_exists()) return;
    if (platform::launcher_window_visible().value_or(false)) {
        hide_window();
        return;
    }
    show_window();
    focus_window(event_time);
}

void show_and_focus_launcher_window(platform::UserEventTime event_time) {
    if (!platform::launcher_window_exists()) return;
    if (!platform::launcher_window_visible().value_or(false)) show_window();
    focus_window(event_time);
}

void hide_launcher_window_if_shown() {
    if (!platform::launcher_window_exists()) return;
    if (platform::launcher_window_visible().value_or(true)) hide_window();
}

void show_launcher_on_tab(std::string tab) {
    if (!platform::launcher_window_exists()) return;
    requested_tab() = std::move(tab);
    if (platform::launcher_window_visible().value_or(false)) hide_window();
    show_window();
    focus_window(platform::current_event_time());
}

std::string take_requested_tab() { return std::exchange(requested_tab(), {}); }

TrayActions tray_actions() {
    return {
        [] { toggle_launcher_window(platform::current_event_time()); },
        copy_snippet,
        [] { platform::exit_event_loop(0); },
        [] { show_launcher_on_tab("snippets"); },
    };
}

void on_tray_menu_click(std::string_view item_id) { run_tray_menu_item(item_id, tray_actions()); }

std::expected<void, std::string> rebuild_tray() {
    return platform::set_tray_menu(build_tray_menu(load_snippets()), tray_actions());
}

void rebuild_tray_reporting() {
    if (auto rebuilt = rebuild_tray(); !rebuilt) log_warning("the tray menu was not rebuilt: " + rebuilt.error());
}

// A burst of changes (an import, a script saving many) rebuilds the menu
// once: a change made while a rebuild is still waiting is read by it, since
// the flag is cleared before the file is read.
void rebuild_tray_soon() {
    static std::atomic<bool> pending = false;
    if (pending.exchange(true)) return;
    platform::run_on_main_thread([] {
        pending = false;
        rebuild_tray_reporting();
    });
}

void register_startup_hotkey() {
    register_reporting(parse_shortcut(load_settings().shortcut).value_or(fallback_shortcut));
}

void reregister_hotkey(std::string_view old_shortcut, std::string_view new_shortcut) {
    if (auto old_combination = parse_shortcut(old_shortcut)) {
        // Not registered when it was refused at start-up, already reported then.
        if (auto released = platform::unregister_hotkey(*old_combination); !released)
            log_info("the previous hotkey " + shortcut_text(*old_combination) +
                     " was not released: " + released.error());
    }
    if (auto new_combination = parse_shortcut(new_shortcut)) register_reporting(*new_combination);
}

} // namespace kavri
