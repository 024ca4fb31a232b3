// The icons of result rows: what each is made from, the page path it is
// served under (the same path for the same icon, so the page asks once), and
// a bounded in-memory cache of the PNG files made. Every function here is
// safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

/// A row's icon is drawn 20 CSS pixels square; icons are made at that size
/// times the screen's scale, never larger.
inline constexpr int row_icon_size = 20;

/// Pixels of 32-bit ARGB as X11 and Windows icons carry them, rows from the top.
struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool operator==(const ArgbImage&) const = default;
};

/// What a backend makes an icon from: a name of its own (an icon name of
/// the theme, a file's path), or pixels it already has.
struct IconSource {
    std::string name;
    ArgbImage pixels;
};

/// Remembers the source and returns its page path, "icon/<16 hex>.png".
/// Only the last `row_icon_sources` sources are remembered: a window whose
/// icon keeps changing must not fill the memory. An older path is not found.
std::string register_row_icon(const IconSource& source);
inline constexpr std::size_t row_icon_sources = 4096;

/// The key of an icon path ("icon/<key>.png", with or without a leading
/// "/"); nullopt for every other path.
std::optional<std::string> row_icon_key(std::string_view request_path);

std::optional<IconSource> row_icon_source(const std::string& key);

/// The side in device pixels an icon address asks for: the row's size times
/// the "scale" of its query ("icon/<key>.png?scale=1.5", the scale the page
/// is drawn at, kept within 1 to 4), else times `fallback_scale`.
int requested_row_icon_side(std::string_view address, int fallback_scale);

/// The key a made PNG file is cached under: one icon made at two sides is
/// two files.
std::string made_row_icon_key(const std::string& key, int side);

/// The PNG file made for `key`, if it is in the cache.
std::optional<std::string> cached_row_icon(const std::string& key);

/// Keeps the PNG file; the least recently used ones go once the cache holds
/// more than `row_icon_cache_bytes`.
void cache_row_icon(const std::string& key, std::string png);
inline constexpr std::size_t row_icon_cache_bytes = std::size_t{4} * 1024 * 1024;

/// An icon that could not be made is not tried again until
/// forget_failed_row_icons, which a new list of applications calls.
void mark_row_icon_failed(const std::string& key);
bool row_icon_failed(const std::string& key);
void forget_failed_row_icons();

/// The image of a _NET_WM_ICON property (width, height, then width x
/// height ARGB values, repeated per size) that suits a row best: the
/// smallest of at least `size` pixels, else the largest. Values past a
/// truncated image, or sizes over 1024, end the reading there; nullopt when
/// no whole image is left.
std::optional<ArgbImage> pick_net_wm_icon(std::span<const unsigned long> values, int size);

} // namespace kavri
