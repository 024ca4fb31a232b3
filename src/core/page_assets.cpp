#include "core/page_assets.h"

#include "core/unicode_text.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kavri {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

const PageAsset* find_asset(std::span<const PageAsset> table, std::string_view key) {
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const PageAsset& asset) { return asset.key == key; });
    return found == table.end() ? nullptr : &*found;
}

} // namespace

std::expected<const PageAsset*, std::string> resolve_page_asset(std::span<const PageAsset> table,
                                                                std::string_view request_path) {
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string key = replace_invalid_utf8(percent_decode(request_path));
    if (key.empty()) {
        key = "index.html";
    } else if (key.front() == '/') {
        key.erase(0, 1);
    }

    // Every path that names no file gets index.html, so the page's own
    // router decides what to show.
    for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("index.html")}) {
        if (const PageAsset* asset = find_asset(table, candidate)) return asset;
    }
    return std::unexpected("asset not found: " + key);
}

std::expected<std::string, std::string> decompress_page_asset(const PageAsset& asset) {
    // One byte more than the stored size, so a stream that decodes to more
    // than it should shows up as a wrong size instead of passing as complete.
    std::string bytes(asset.size + 1, '\0');
    std::size_t decoded_size = bytes.size();
    const auto result =
        BrotliDecoderDecompress(asset.brotli.size(), reinterpret_cast<const std::uint8_t*>(asset.brotli.data()),
                                &decoded_size, reinterpret_cast<std::uint8_t*>(bytes.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size)
        return std::unexpected("asset " + std::string(asset.key) + " cannot be decompressed");
    bytes.resize(decoded_size);
    return bytes;
}

std::string_view content_type_for(std::string_view key) {
    struct Kind {
        std::string_view extension;
        std::string_view content_type;
    };
    static constexpr Kind kinds[] = {
        {".html", "text/html"},        {".css", "text/css"},          {".js", "text/javascript"},
        {".mjs", "text/javascript"},   {".json", "application/json"}, {".png", "image/png"},
        {".svg", "image/svg+xml"},     {".ico", "image/x-icon"},      {".woff2", "font/woff2"},
        {".wasm", "application/wasm"}, {".txt", "text/plain"},
    };
    const std::size_t slash = key.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    for (const Kind& entry : kinds) {
        if (name.ends_with(entry.extension)) return entry.content_type;
    }
    return "application/octet-stream";
}

// Svelte sets style attributes and inserts style elements for its
// transitions, so inline styles stay allowed: with images, fonts and
// connections held to the own origin they cannot send anything out.
std::string page_content_security_policy(std::span<const std::string_view> script_hashes) {
    std::string policy = "default-src 'none'; script-src 'self'";
    for (std::string_view hash : script_hashes) {
        policy += " '";
        policy += hash;
        policy += "'";
    }
    policy +=
        "; style-src 'self' 'unsafe-inline'; img-src 'self'; font-src 'self'; connect-src 'self'; "
        "manifest-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
    return policy;
}

} // namespace kavri
