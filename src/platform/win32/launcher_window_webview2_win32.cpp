// The launcher window as the program makes it: WebView2, the opener
// service and the page built into the program. Kept apart from the window
// so that tests, which give it other parts, need neither WebView2 nor the
// opener.
#include "core/page_assets.h"
#include "platform/launcher_window.h"
#include "platform/opener.h"
#include "platform/win32/launcher_window_win32.h"
#include "platform/win32/web_view_engine_win32.h"

#include <utility>

namespace kavri::platform {

std::expected<void, std::string> create_launcher_window(BridgeHandler handler) {
    return create_launcher_window_from(
        std::move(handler),
        {.make_view = create_webview2, .open_link = open_with_default_handler, .assets = page_assets()});
}

} // namespace kavri::platform
