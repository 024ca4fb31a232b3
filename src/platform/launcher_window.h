// The launcher window "main" and the web view with the page inside it.
#pragma once

#include "platform/event_loop.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::platform {

/// The answer to one message of the page: the answer's JSON text, or the
/// text its promise rejects with. Call it exactly once, on the main thread.
using BridgeReply = std::function<void(std::expected<std::string, std::string> answer)>;

/// Every message the page posts to the host reaches this, on the main
/// thread, as the text the page sent.
using BridgeHandler = std::function<void(std::string message, BridgeReply reply)>;

/// Creates the hidden launcher window and loads the page from the embedded
/// assets. Fails with a text when the window or the web view cannot be made.
std::expected<void, std::string> create_launcher_window(BridgeHandler handler);

/// Destroys the window and the web view in it, before the desktop is let
/// go; closing the window only ends the event loop. A later
/// create_launcher_window makes a new one.
void destroy_launcher_window();

bool launcher_window_exists();
/// nullopt when the question cannot be answered.
std::optional<bool> launcher_window_visible();
bool show_launcher_window();
bool hide_launcher_window();
/// Brings the window to the front with the keyboard focus; `event_time` is
/// the time of the user event that asked for it (0: now), so that the
/// window manager grants the focus.
bool focus_launcher_window(UserEventTime event_time);

/// Runs `callback` once the page has finished loading (at once if it has).
void when_launcher_page_loaded(std::function<void()> callback);

/// Shows the window, waits until the page has drawn into it, and writes a PNG
/// of the window's content to `path`; `done` receives the outcome.
void save_launcher_screenshot(std::string path, std::function<void(std::expected<void, std::string>)> done);

} // namespace kavri::platform
