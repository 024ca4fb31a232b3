// The launcher window of the Windows contract tests: the backend's own
// window with the scripted view in place of WebView2, which has no runtime
// under wine. Defining create_launcher_window here keeps the program's
// WebView2 version of it out of the link; everything else in the window is
// the backend's. The tests play the page's part through the view's events.
#include "core/json_text.h"
#include "core/page_assets.h"
#include "page_side.h"
#include "platform/launcher_window.h"
#include "platform/win32/launcher_window_win32.h"
#include "scripted_web_view.h"
#include "win32_test_support.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace kavri::platform {
namespace {

test::ScriptedViews& views() {
    static test::ScriptedViews made;
    return made;
}

} // namespace

std::expected<void, std::string> create_launcher_window(BridgeHandler handler) {
    return create_launcher_window_from(
        std::move(handler),
        {.make_view = views().factory(),
         // The contract tests follow no links; one that came would be a fault.
         .open_link = [](std::string_view address) -> std::expected<void, std::string> {
             return std::unexpected("the contract tests open no links: " + std::string(address));
         },
         .assets = page_assets()});
}

namespace contract {

// The call as the page's bridge script posts it over chrome.webview, and
// the answer as the window posts it back.
std::expected<std::string, std::string> call_from_page(const std::string& name, const std::string& args_json) {
    if (views().made.empty() || views().made.back() == nullptr)
        return std::unexpected(std::string("there is no launcher window"));
    test::ScriptedWebView& view = views().current();
    const auto args = parse_strict_json(args_json);
    if (!args) return std::unexpected("the arguments are not JSON: " + args_json);
    static std::uint64_t last_id = 0;
    const std::uint64_t id = ++last_id;
    const std::string message = to_compact_text(Json{{"kind", "command"}, {"name", name}, {"args", *args}});
    const std::size_t posted_before = view.posted.size();
    view.events.message_received(std::string(win32_page_origin),
                                 to_compact_text(Json{{"id", id}, {"message", message}}));
    if (!testing::pump_until([&] { return view.posted.size() > posted_before; }, std::chrono::seconds(20)))
        return std::unexpected(std::string("no answer came back to the page"));
    const auto answer = parse_strict_json(view.posted.back());
    if (!answer || !answer->is_object() || answer->value("id", std::uint64_t{0}) != id)
        return std::unexpected("the page got " + view.posted.back());
    if (const auto failure = answer->find("failure"); failure != answer->end())
        return std::unexpected(failure->is_string() ? failure->get<std::string>() : failure->dump());
    const auto text = answer->find("answer");
    if (text == answer->end() || !text->is_string()) return std::unexpected("the page got " + view.posted.back());
    return text->get<std::string>();
}

} // namespace contract
} // namespace kavri::platform
