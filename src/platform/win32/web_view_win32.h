// The web view inside the launcher window: the page's bridge to the host,
// the navigation policy (only the page's origin reaches the bridge, the view
// never leaves it, and links for the outside world go to the desktop's
// handler), and loading the page again when the view's processes die.
#pragma once

#include "platform/win32/launcher_window_win32.h"
#include "platform/win32/web_view_engine_win32.h"

#include <windows.h>

#include <expected>
#include <string>

namespace kavri::platform {

/// Makes the view inside `window` from `parts`, loads the page and waits
/// until the view has come up; the view's error when it could not be made.
std::expected<void, std::string> start_launcher_view(HWND window, BridgeHandler handler, LauncherWindowParts parts);

/// The view the window holds now; nullptr when there is none.
WebView* launcher_view();

/// The window's messages and timers that are the view's own: true when
/// `message` was one of them and has been handled.
bool handle_launcher_view_message(UINT message, WPARAM wparam);

/// The window is being destroyed: the view, a child of it, goes with it,
/// and nothing that view still reports reaches the window.
void release_launcher_view();

/// Forgets the handler and whoever waits for the page, once the window is gone.
void forget_launcher_view();

/// A page whose reload waits (its view died many times in a row) is loaded
/// at once; called when the launcher is shown.
void load_waiting_page_now();

} // namespace kavri::platform
