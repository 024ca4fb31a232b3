// The Win32 side of the launcher window, for the code that assembles it
// (the program with WebView2, the tests with a scripted view) and for the
// code that must reach the window itself.
#pragma once

#include "core/page_assets.h"
#include "platform/launcher_window.h"
#include "platform/win32/web_view_engine_win32.h"

#include <windows.h>

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kavri::platform {

/// Hands an address to the desktop's handler: the opener service in the program.
using LinkOpener = std::function<std::expected<void, std::string>(std::string_view address)>;

/// What the window is built from besides the window itself. The program
/// passes WebView2, the opener service and the page built into it.
struct LauncherWindowParts {
    WebViewFactory make_view;
    LinkOpener open_link;
    std::span<const PageAsset> assets;
};

/// create_launcher_window with the given parts. Returns once the view has
/// come up, or with the view's error when it could not be made.
std::expected<void, std::string> create_launcher_window_from(BridgeHandler handler, LauncherWindowParts parts);

/// nullptr when there is no launcher window.
HWND launcher_window_handle();

/// Posts `json` to the page as a 'message' event of chrome.webview; dropped
/// when there is no view.
void post_to_launcher_page(std::string_view json);

} // namespace kavri::platform
