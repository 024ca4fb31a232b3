// A window that only remembers whether it is shown. There is no page in it:
// the page counts as loaded at once, and nothing can be drawn for a
// screenshot.
#include "platform/launcher_window.h"

#include "platform/null/desktop_state_null.h"

namespace kavri::platform {

// The new window starts hidden; show_launcher_window must follow before focus_launcher_window can
// succeed.
std::expected<void, std::string> create_launcher_window(BridgeHandler handler) {
    auto& desktop = null_desktop();
    desktop.window_created = true;
    desktop.window_visible = false;
    desktop.page_bridge = std::move(handler);
    return {};
}

void destroy_launcher_window() {
    auto& desktop = null_desktop();
    desktop.window_created = false;
    desktop.window_visible = false;
    desktop.window_focused = false;
    desktop.page_bridge = nullptr;
}

bool launcher_window_exists() { return null_desktop().window_created; }

// No value means there is no window, which callers can tell apart from a window that exists but is
// hidden (false).
std::optional<bool> launcher_window_visible() {
    if (!null_desktop().window_created) return std::nullopt;
    return null_desktop().window_visible;
}

bool show_launcher_window() {
    auto& desktop = null_desktop();
    if (!desktop.window_created) return false;
    desktop.window_visible = true;
    return true;
}

bool hide_launcher_window() {
    auto& desktop = null_desktop();
    if (!desktop.window_created) return false;
    desktop.window_visible = false;
    // A hidden window cannot keep the focus; showing it again does not bring the focus back, so
    // focus_launcher_window has to be called anew.
    desktop.window_focused = false;
    return true;
}

bool focus_launcher_window(UserEventTime event_time) {
    auto& desktop = null_desktop();
    if (!desktop.window_created || !desktop.window_visible) return false;
    desktop.window_focused = true;
    // Kept only for a focus that succeeded; a refused call leaves the earlier time in place.
    desktop.focus_time = event_time;
    return true;
}

// The callback runs before this returns, so whatever it uses must be ready at the call. An empty
// one throws std::bad_function_call.
void when_launcher_page_loaded(std::function<void()> callback) {
    const auto loaded = std::move(callback);
    loaded();
}

// Reports failure through `done` before returning, and touches no file.
void save_launcher_screenshot(std::string path, std::function<void(std::expected<void, std::string>)> done) {
    const auto report = std::move(done);
    report(std::unexpected(std::move(path) + " was not written: this build has no display to draw the window on"));
}

} // namespace kavri::platform
