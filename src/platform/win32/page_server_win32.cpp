#include "platform/win32/page_server_win32.h"

#include "core/log.h"
#include "core/page_bridge.h"
#include "core/row_icons.h"
#include "platform/event_loop.h"
#include "platform/win32/row_icon_png_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

namespace kavri::platform {
namespace {

// The path of an address of the origin, with its leading "/", without the
// query or fragment, which no asset's name carries.
std::string request_path(std::string_view address) {
    std::string_view rest = address.substr(win32_page_origin.size() - 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    return std::string(rest);
}

WebResource not_found(std::string text) {
    return {.status = 404,
            .reason = "Not Found",
            .headers = {{"Content-Type", "text/plain; charset=utf-8"}},
            .body = std::move(text)};
}

WebResource png_resource(std::string png) {
    // A path names one icon for good, so the page may keep it.
    return {.status = 200,
            .reason = "OK",
            .headers = {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=31536000, immutable"}},
            .body = std::move(png)};
}

// An icon to be made off the main thread, and where its answer goes.
struct IconWork {
    std::string key;
    ArgbImage pixels;
    WebResourceAnswer answer;
};

// On a thread of the system's pool: the PNG is written there, so the main
// thread, which draws the window and runs the page's commands, never waits
// for the encoder. The answer goes back to the main thread, the view's.
void CALLBACK make_icon(PTP_CALLBACK_INSTANCE, void* context) {
    std::unique_ptr<IconWork> work(static_cast<IconWork*>(context));
    auto made = png_of_argb(work->pixels);
    WebResource resource;
    if (made) {
        cache_row_icon(work->key, *made);
        resource = png_resource(std::move(*made));
    } else {
        log_info("no icon for a row: " + made.error());
        mark_row_icon_failed(work->key);
        resource = not_found(made.error());
    }
    run_on_main_thread([answer = std::move(work->answer), resource = std::move(resource)]() mutable {
        answer(std::move(resource));
    });
}

// A row's icon: from the cache, else made from the pixels the lists keep
// the first time it is asked for.
void serve_row_icon(const std::string& key, WebResourceAnswer answer) {
    if (auto png = cached_row_icon(key)) {
        answer(png_resource(std::move(*png)));
        return;
    }
    auto source = row_icon_source(key);
    if (!source || row_icon_failed(key)) {
        answer(not_found("no icon " + key));
        return;
    }
    auto* work = new IconWork{key, std::move(source->pixels), std::move(answer)};
    if (TrySubmitThreadpoolCallback(make_icon, work, nullptr) != FALSE) return; // make_icon owns it now
    const std::unique_ptr<IconWork> kept(work);
    log_warning("a row's icon cannot be made: " + windows_error_text(GetLastError()));
    kept->answer(not_found("the icon could not be made"));
}

WebResource page_file(std::span<const PageAsset> assets, std::string_view address) {
    auto asset = resolve_page_asset(assets, request_path(address));
    if (!asset) return not_found(asset.error());
    auto bytes = decompress_page_asset(**asset);
    if (!bytes) {
        log_error("the page's file " + std::string((*asset)->key) + " cannot be served: " + bytes.error());
        return {.status = 500, .reason = "Internal Server Error", .headers = {}, .body = bytes.error()};
    }
    // The page holds the bridge, so nothing from anywhere else may run in
    // it or be sent anywhere from it.
    static const std::string policy = page_content_security_policy(page_inline_script_hashes());
    return {.status = 200,
            .reason = "OK",
            .headers = {{"Content-Type", std::string(content_type_for((*asset)->key))},
                        {"Content-Security-Policy", policy}},
            .body = std::move(*bytes)};
}

} // namespace

void serve_page_request(std::span<const PageAsset> assets, std::string_view address, WebResourceAnswer answer) {
    if (!on_app_origin(address, win32_page_origin)) {
        answer(not_found("not an address of the page: " + std::string(address)));
        return;
    }
    if (auto icon = row_icon_key(request_path(address))) {
        serve_row_icon(*icon, std::move(answer));
        return;
    }
    answer(page_file(assets, address));
}

} // namespace kavri::platform
