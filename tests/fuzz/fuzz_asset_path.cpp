// Any bytes as a request path over a small page table: with index.html in
// the table every path is answered, the answer decompresses to its file,
// and the key of a failure is valid UTF-8.
#include "core/page_assets.h"
#include "core/unicode_text.h"

#include <brotli/encode.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct fixture {
    std::string_view key;
    std::string_view content;
};

// The order matters: the fuzz target turns the position of an answer in with_index into an index
// here to find the expected content, so that table must be built in this order.
constexpr std::array<fixture, 6> files = {{
    {"index.html", "<!doctype html><div style=\"display: contents\"></div>"},
    {"_app/version.json", "{\"version\":\"1785856526383\"}"},
    {"_app/immutable/entry/start.B1-w2ul8.js", "export {};"},
    {"docs/index.html", "docs"},
    {"about.html", "about"},
    {"a b/\xE6\x97\xA5.txt", "spaced"},
}};

std::string compress(std::string_view bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    // On entry the capacity of the buffer, after the call the number of bytes written, which is
    // what the buffer is then cut to.
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        __builtin_trap();
    out.resize(size);
    return out;
}

struct tables {
    std::vector<std::string> packed;
    std::vector<kavri::PageAsset> with_index;
    std::vector<kavri::PageAsset> without_index;

    tables() {
        // Reserving first keeps the strings in place while the loop appends, so a view taken of
        // packed.back() stays good. Short strings hold their bytes inside the object, and a
        // reallocation would move those too.
        packed.reserve(files.size());
        for (const auto& file : files) {
            packed.push_back(compress(file.content));
            with_index.push_back({file.key, packed.back(), file.content.size()});
            // Only the top-level index.html is left out; docs/index.html stays, so this table can
            // both find and miss.
            if (file.key != "index.html") without_index.push_back(with_index.back());
        }
    }
};

const tables& the_tables() {
    // Compressed once, on the first input, and shared by all later ones.
    static const tables built;
    return built;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const tables& t = the_tables();

    const auto found = kavri::resolve_page_asset(t.with_index, path);
    if (!found) __builtin_trap();
    // A negative difference turns into a huge size_t, so the single bound check below covers both
    // ends of the table.
    const std::size_t index = static_cast<std::size_t>(*found - t.with_index.data());
    if (index >= t.with_index.size()) __builtin_trap();
    const auto bytes = kavri::decompress_page_asset(**found);
    if (!bytes || *bytes != files[index].content) __builtin_trap();
    if (kavri::content_type_for((*found)->key).empty()) __builtin_trap();

    // A path written as "/" + key finds that key.
    std::string_view trimmed = path;
    // One trailing slash is dropped, so "/about.html/" must find about.html just as "/about.html"
    // does: 11 characters, the 10 of the key and the slash. The size comparison comes first and
    // keeps front() off an empty view.
    if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    for (const auto& file : files) {
        if (trimmed.size() == file.key.size() + 1 && trimmed.front() == '/' && trimmed.substr(1) == file.key &&
            (*found)->key != file.key)
            __builtin_trap();
    }

    const auto missing = kavri::resolve_page_asset(t.without_index, path);
    if (!missing) {
        constexpr std::string_view prefix = "asset not found: ";
        if (!missing.error().starts_with(prefix)) __builtin_trap();
        // The request may hold broken UTF-8, so the part after the prefix is checked separately
        // from the fixed text.
        if (!kavri::is_valid_utf8(std::string_view(missing.error()).substr(prefix.size()))) __builtin_trap();
    }
    return 0;
}
