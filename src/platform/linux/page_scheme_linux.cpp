#include "platform/linux/page_scheme_linux.h"

#include "core/page_assets.h"
#include "core/row_icons.h"
#include "platform/linux/owned_handles_linux.h"
#include "platform/linux/row_icons_linux.h"

#include <string>
#include <utility>

namespace kavri::platform {
namespace {

struct ServedAsset {
    std::string bytes;
    std::string content_type;
};

std::expected<ServedAsset, std::string> find_asset(const char* path) {
    auto asset = resolve_page_asset(page_assets(), path != nullptr ? path : "");
    if (!asset) return std::unexpected(asset.error());
    auto bytes = decompress_page_asset(**asset);
    if (!bytes) return std::unexpected(bytes.error());
    return ServedAsset{std::move(*bytes), std::string(content_type_for((*asset)->key))};
}

std::string_view text_or_empty(const char* text) { return text != nullptr ? text : ""; }

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
    // The rows' icons are made while the program runs, not built in.
    if (auto icon = row_icon_key(text_or_empty(webkit_uri_scheme_request_get_path(request)))) {
        serve_row_icon(request, *icon);
        return;
    }
    auto asset = find_asset(webkit_uri_scheme_request_get_path(request));
    if (!asset) {
        const GErrorOwned error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    const GBytesOwned body(g_bytes_new(asset->bytes.data(), asset->bytes.size()));
    const GObjectOwned<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
    const GObjectOwned<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body.get()))));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), asset->content_type.c_str());
    // The content type alone does not show in the response's headers, which
    // scripts of the page (fetch) read.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
    // The page holds the bridge, so nothing from anywhere else may run in
    // it or be sent anywhere from it.
    static const std::string policy = page_content_security_policy(page_inline_script_hashes());
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    // The response takes the headers over.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

void register_page_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, "kavri", serve_asset, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "kavri");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "kavri");
}

} // namespace kavri::platform
