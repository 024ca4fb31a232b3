#include "platform/win32/page_server_win32.h"

#include "core/log.h"
#include "core/page_bridge.h"
#include "core/row_icons.h"
#include "platform/win32/row_icon_png_win32.h"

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

// A row's icon: made from the pixels the window list keeps the first time
// it is asked for (a small PNG, well under a millisecond), then from the
// cache. A path names one icon for good, so the page may keep it.
WebResource serve_row_icon(const std::string& key) {
    auto png = cached_row_icon(key);
    if (!png) {
        const auto source = row_icon_source(key);
        if (!source || row_icon_failed(key)) return not_found("no icon " + key);
        auto made = png_of_argb(source->pixels);
        if (!made) {
            log_info("no icon for a row: " + made.error());
            mark_row_icon_failed(key);
            return not_found(made.error());
        }
        cache_row_icon(key, *made);
        png = std::move(*made);
    }
    return {.status = 200,
            .reason = "OK",
            .headers = {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=31536000, immutable"}},
            .body = std::move(*png)};
}

} // namespace

WebResource serve_page_request(std::span<const PageAsset> assets, std::string_view address) {
    if (!on_app_origin(address, win32_page_origin))
        return not_found("not an address of the page: " + std::string(address));
    if (auto icon = row_icon_key(request_path(address))) return serve_row_icon(*icon);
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

} // namespace kavri::platform
