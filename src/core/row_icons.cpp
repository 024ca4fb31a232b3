#include "core/row_icons.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <list>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

namespace kavri {
namespace {

// FNV-1a, 64 bits: a stable name for the same icon, not a secret.
std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string key_of(const IconSource& source) {
    std::uint64_t hash = 14695981039346656037ULL;
    hash = fnv1a(hash, source.name.data(), source.name.size());
    const int size[2] = {source.pixels.width, source.pixels.height};
    hash = fnv1a(hash, size, sizeof size);
    hash = fnv1a(hash, source.pixels.pixels.data(), source.pixels.pixels.size() * sizeof(std::uint32_t));
    static constexpr char digits[] = "0123456789abcdef";
    std::string key(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) key[static_cast<std::size_t>(i)] = digits[hash & 15];
    return key;
}

struct Icons {
    std::mutex lock;
    std::unordered_map<std::string, IconSource> sources;
    std::deque<std::string> source_order; // oldest first
    // Most recently used first.
    std::list<std::pair<std::string, std::string>> made;
    std::unordered_map<std::string, std::list<std::pair<std::string, std::string>>::iterator> made_by_key;
    std::size_t made_bytes = 0;
    std::set<std::string> failed;
};

Icons& icons() {
    static Icons state;
    return state;
}

} // namespace

std::string register_row_icon(const IconSource& source) {
    std::string key = key_of(source);
    Icons& state = icons();
    {
        const std::scoped_lock lock(state.lock);
        if (state.sources.try_emplace(key, source).second) state.source_order.push_back(key);
        while (state.source_order.size() > row_icon_sources) {
            state.sources.erase(state.source_order.front());
            state.source_order.pop_front();
        }
    }
    return "icon/" + key + ".png";
}

std::optional<std::string> row_icon_key(std::string_view request_path) {
    if (request_path.starts_with('/')) request_path.remove_prefix(1);
    if (!request_path.starts_with("icon/") || !request_path.ends_with(".png")) return std::nullopt;
    const std::string_view key = request_path.substr(5, request_path.size() - 9);
    if (key.size() != 16 || key.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return std::nullopt;
    return std::string(key);
}

std::optional<IconSource> row_icon_source(const std::string& key) {
    Icons& state = icons();
    const std::scoped_lock lock(state.lock);
    const auto found = state.sources.find(key);
    if (found == state.sources.end()) return std::nullopt;
    return found->second;
}

int requested_row_icon_side(std::string_view address, int fallback_scale) {
    double scale = fallback_scale;
    const std::size_t query = address.find('?');
    if (query != std::string_view::npos) {
        std::string_view rest = address.substr(query + 1);
        rest = rest.substr(0, rest.find('#'));
        while (!rest.empty()) {
            const std::string_view pair = rest.substr(0, rest.find('&'));
            rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
            if (!pair.starts_with("scale=")) continue;
            const std::string_view number = pair.substr(6);
            double value = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
            if (error == std::errc() && end == number.data() + number.size() && std::isfinite(value))
                scale = std::clamp(value, 1.0, 4.0);
        }
    }
    return std::max(1, static_cast<int>(std::lround(row_icon_size * scale)));
}

std::string made_row_icon_key(const std::string& key, int side) { return key + "@" + std::to_string(side); }

std::optional<std::string> cached_row_icon(const std::string& key) {
    Icons& state = icons();
    const std::scoped_lock lock(state.lock);
    const auto found = state.made_by_key.find(key);
    if (found == state.made_by_key.end()) return std::nullopt;
    state.made.splice(state.made.begin(), state.made, found->second);
    return found->second->second;
}

void cache_row_icon(const std::string& key, std::string png) {
    Icons& state = icons();
    const std::scoped_lock lock(state.lock);
    if (state.made_by_key.contains(key)) return;
    state.made_bytes += png.size();
    state.made.emplace_front(key, std::move(png));
    state.made_by_key[key] = state.made.begin();
    while (state.made_bytes > row_icon_cache_bytes && state.made.size() > 1) {
        state.made_bytes -= state.made.back().second.size();
        state.made_by_key.erase(state.made.back().first);
        state.made.pop_back();
    }
}

void mark_row_icon_failed(const std::string& key) {
    Icons& state = icons();
    const std::scoped_lock lock(state.lock);
    state.failed.insert(key);
}

bool row_icon_failed(const std::string& key) {
    Icons& state = icons();
    const std::scoped_lock lock(state.lock);
    return state.failed.contains(key);
}

void forget_failed_row_icons() {
    Icons& state = icons();
    const std::scoped_lock lock(state.lock);
    state.failed.clear();
}

std::optional<ArgbImage> pick_net_wm_icon(std::span<const unsigned long> values, int size) {
    constexpr unsigned long largest_side = 1024;
    std::optional<std::pair<std::size_t, unsigned long>> best; // start of the pixels, width
    unsigned long best_width = 0, best_height = 0;
    std::size_t at = 0;
    while (values.size() - at >= 2) {
        const unsigned long width = values[at], height = values[at + 1];
        if (width == 0 || height == 0 || width > largest_side || height > largest_side) break;
        const std::size_t count = static_cast<std::size_t>(width) * height;
        if (values.size() - at - 2 < count) break; // claims more pixels than it holds
        const auto side = static_cast<int>(std::min(width, height));
        const int best_side = static_cast<int>(std::min(best_width, best_height));
        const bool better = !best || (best_side < size ? side > best_side : (side >= size && side < best_side));
        if (better) {
            best = {{at + 2, width}};
            best_width = width;
            best_height = height;
        }
        at += 2 + count;
    }
    if (!best) return std::nullopt;
    ArgbImage image{static_cast<int>(best_width), static_cast<int>(best_height), {}};
    image.pixels.reserve(static_cast<std::size_t>(best_width) * best_height);
    for (std::size_t i = 0; i < static_cast<std::size_t>(best_width) * best_height; ++i)
        image.pixels.push_back(static_cast<std::uint32_t>(values[best->first + i] & 0xffffffffUL));
    return image;
}

} // namespace kavri
