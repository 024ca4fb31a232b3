// The page's files, built into the program brotli-compressed, and how a
// request path finds one of them.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace kavri {

struct PageAsset {
    std::string_view key;    // path from the origin's root without the leading "/"
    std::string_view brotli; // compressed bytes
    std::size_t size;        // size after decompression
};

/// The table generated from the page build.
std::span<const PageAsset> page_assets();

/// "sha256-<base64>" of every inline script of the page build's HTML files
/// (the page runtime's bootstrap script), generated with the table.
std::span<const std::string_view> page_inline_script_hashes();

/// The Content-Security-Policy the page is served with: everything from the
/// page's own origin only, no remote anything, and of inline scripts only
/// those with the given hashes.
std::string page_content_security_policy(std::span<const std::string_view> script_hashes);

/// Steps 1-4 of serving: trailing "/" off, percent-decoding, then the key,
/// key + ".html", key + "/index.html", "index.html". Error: "asset not found: <path>".
std::expected<const PageAsset*, std::string> resolve_page_asset(std::span<const PageAsset> table,
                                                                std::string_view request_path);

std::expected<std::string, std::string> decompress_page_asset(const PageAsset& asset);

/// Content type from the key's extension (HTML, CSS, JS, JSON, PNG, SVG, ...).
std::string_view content_type_for(std::string_view key);

} // namespace kavri
