/*
 * Checks how a request path becomes the bytes and content type of a page file stored in compressed
 * form. resolve_page_asset decodes the path and picks an entry from a table, decompress_page_asset
 * unpacks that entry and holds it to its recorded size, and content_type_for reads the type from
 * the key. The tests build their own tables with the real Brotli encoder. Entries refer to keys
 * and packed bytes held elsewhere, so a table has to outlive what was found in it.
 */
#include "core/page_assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kavri {
namespace {

using namespace std::string_literals;

std::string compress(std::string_view bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    // The encoder reads this as the room available and overwrites it with the bytes written, to
    // which the buffer is then cut.
    std::size_t size = out.size();
    const bool ok = BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                          bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                          reinterpret_cast<std::uint8_t*>(out.data()));
    EXPECT_TRUE(ok);
    out.resize(size);
    return out;
}

// A small table built like the generated one: keys without the leading "/".
class asset_table {
public:
    void add(std::string key, std::string content) {
        keys_.push_back(std::move(key));
        packed_.push_back(compress(content));
        // The entry points at the strings just stored, so it has to be added last. The recorded
        // size is that of the content before packing.
        entries_.push_back(PageAsset{keys_.back(), packed_.back(), content.size()});
    }
    std::span<const PageAsset> entries() const { return entries_; }

private:
    // Deques, because adding at the end leaves earlier elements where they are. A vector would
    // move its strings as it grows and leave the entries pointing at freed memory.
    std::deque<std::string> keys_;
    std::deque<std::string> packed_;
    std::vector<PageAsset> entries_;
};

asset_table page_like_table() {
    asset_table table;
    table.add("index.html", "<!doctype html><title>root</title>");
    table.add("_app/version.json", "{\"version\":\"1785856526383\"}");
    table.add("_app/immutable/entry/start.abc123.js", "export const start = 1;");
    table.add("about.html", "about page");
    table.add("docs/index.html", "docs index");
    table.add("my file.txt", "spaced");
    table.add("\xE6\x97\xA5\xE6\x9C\xAC.txt", "japanese name");
    table.add("bad\xEF\xBF\xBD.txt", "one replacement");
    table.add("bad\xEF\xBF\xBD\xEF\xBF\xBD.txt", "two replacements");
    table.add("100%zz", "literal percent");
    // Returning the table moves it at most, which keeps the strings in place. The entries of a
    // copy would still point into the original.
    return table;
}

TEST(page_assets, request_paths_find_their_asset) {
    const asset_table table = page_like_table();
    struct example {
        const char* path;
        const char* key;
    };
    // "/about" finds about.html and "/docs" finds docs/index.html, with or without a final slash.
    // In "/bad%E6%97.txt" the two bytes open a three-byte letter that the dot cuts short, giving
    // one replacement mark; C0 and AF cannot belong together, so they give two.
    const example examples[] = {
        {"/", "index.html"},
        {"", "index.html"},
        {"/index.html", "index.html"},
        {"/_app/version.json", "_app/version.json"},
        {"/_app/immutable/entry/start.abc123.js", "_app/immutable/entry/start.abc123.js"},
        {"/about", "about.html"},
        {"/about/", "about.html"},
        {"/docs", "docs/index.html"},
        {"/docs/", "docs/index.html"},
        {"/my%20file.txt", "my file.txt"},
        {"/%E6%97%A5%E6%9C%AC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"/%e6%97%a5%e6%9c%ac.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"/\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"/bad%FF.txt", "bad\xEF\xBF\xBD.txt"},         // never a UTF-8 byte
        {"/bad%E6%97.txt", "bad\xEF\xBF\xBD.txt"},      // one cut sequence, one replacement
        {"/bad%C0%AF.txt", "bad\xEF\xBF\xBD\xEF\xBF\xBD.txt"}, // an overlong form, byte by byte
        {"/bad\xFF.txt", "bad\xEF\xBF\xBD.txt"},
        {"/100%zz", "100%zz"},                           // not an escape: kept as it is
        {"/settings", "index.html"},                     // no such file: the page's router decides
        {"/_app/immutable/missing.js", "index.html"},
        {"//", "index.html"},
    };
    for (const auto& e : examples) {
        const auto asset = resolve_page_asset(table.entries(), e.path);
        // Stops here on an error, since the next line reads through the result.
        ASSERT_TRUE(asset) << e.path << ": " << asset.error();
        EXPECT_EQ((*asset)->key, e.key) << e.path;
    }
}

TEST(page_assets, without_index_html_a_path_that_names_no_file_fails) {
    // Without index.html there is nothing to fall back on, so an unknown path becomes an error.
    // Its message holds the decoded path without the outer slashes, as "a b" for "/a%20b"; "/" is
    // reported as index.html.
    asset_table table;
    table.add("app.js", "x");
    EXPECT_EQ(resolve_page_asset(table.entries(), "/nothing/"), std::unexpected("asset not found: nothing"s));
    EXPECT_EQ(resolve_page_asset(table.entries(), "/"), std::unexpected("asset not found: index.html"s));
    EXPECT_EQ(resolve_page_asset(table.entries(), "/a%20b"), std::unexpected("asset not found: a b"s));
    EXPECT_TRUE(resolve_page_asset(table.entries(), "/app.js"));
}

TEST(page_assets, decompression_gives_back_the_stored_bytes) {
    asset_table table;
    // The s suffix keeps the three zero bytes in the header. With 70000 more bytes the content
    // passes 64 KiB, so output limited to one buffer of that size would be caught.
    const std::string binary = "\x89PNG\r\n\x1a\n\0\0\0"s + std::string(70000, '\x7f');
    table.add("favicon.png", binary);
    table.add("empty.txt", "");
    table.add("_app/version.json", "{\"version\":\"1785856526383\"}");
    EXPECT_EQ(decompress_page_asset(table.entries()[0]), binary);
    // An empty file is a success with no bytes, not an error.
    EXPECT_EQ(decompress_page_asset(table.entries()[1]), "");
    EXPECT_EQ(decompress_page_asset(table.entries()[2]), "{\"version\":\"1785856526383\"}");
}

TEST(page_assets, a_stream_that_does_not_match_its_size_fails) {
    const std::string packed = compress("twelve bytes");
    // The text has 12 bytes, so these sizes lie below and above it; both directions must fail
    // rather than give cut or padded content.
    for (const std::size_t wrong_size : {std::size_t{0}, std::size_t{11}, std::size_t{13}, std::size_t{4096}}) {
        const PageAsset asset{"a.txt", packed, wrong_size};
        EXPECT_FALSE(decompress_page_asset(asset)) << wrong_size;
    }
    // The size is right here, but without its last byte the stream does not reach its end.
    const PageAsset cut{"a.txt", std::string_view(packed).substr(0, packed.size() - 1), 12};
    EXPECT_FALSE(decompress_page_asset(cut));
    const PageAsset garbage{"a.txt", "not brotli at all", 12};
    EXPECT_EQ(decompress_page_asset(garbage), std::unexpected("asset a.txt cannot be decompressed"s));
}

TEST(page_assets, content_type_follows_the_extension) {
    struct example {
        const char* key;
        const char* type;
    };
    const example examples[] = {
        {"index.html", "text/html"},
        {"_app/immutable/assets/0.-2gNqgeK.css", "text/css"},
        {"_app/immutable/entry/app.LiuPs9CG.js", "text/javascript"},
        {"_app/version.json", "application/json"},
        {"favicon.png", "image/png"},
        {"logo.svg", "image/svg+xml"},
        {"font.woff2", "font/woff2"},
        {"blob", "application/octet-stream"},
        {"dir.js/blob", "application/octet-stream"},
        {"archive.html.br", "application/octet-stream"},
    };
    // The last extension of the file name decides: "archive.html.br" is not HTML, and the dot in
    // "dir.js/blob" belongs to a folder. Unknown or absent extensions give the general binary
    // type.
    for (const auto& e : examples) EXPECT_EQ(content_type_for(e.key), e.type) << e.key;
}

} // namespace
} // namespace kavri
