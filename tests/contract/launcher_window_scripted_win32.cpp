// The launcher window of the Windows contract tests: the backend's own
// window with the scripted view in place of WebView2, which has no runtime
// under wine. Defining create_launcher_window here keeps the program's
// WebView2 version of it out of the link; everything else in the window is
// the backend's.
#include "launcher_window.h"
#include "launcher_window_win32.h"
#include "page_assets.h"
#include "scripted_web_view.h"

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace kavri::platform {

std::expected<void, std::string> create_launcher_window(BridgeHandler handler) {
    static test::ScriptedViews views;
    return create_launcher_window_from(
        std::move(handler),
        {.make_view = views.factory(),
         // The contract tests follow no links; one that came would be a fault.
         .open_link = [](std::string_view address) -> std::expected<void, std::string> {
             return std::unexpected("the contract tests open no links: " + std::string(address));
         },
         .assets = page_assets()});
}

} // namespace kavri::platform
