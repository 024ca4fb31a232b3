/*
 * Follows a row's icon from its source to the cached picture. An image is picked out of a window
 * property, a source is registered under a path, and the key in that path leads back to the
 * source. The key together with a side in pixels then names the finished file in the cache.
 * Sources, cached files and failures are kept between calls, and the first two are bounded, so the
 * tests use keys of their own.
 */
#include "core/row_icons.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavri {
namespace {

// A hand-made _NET_WM_ICON: a 2x2 and a 3x3 image, each pixel its own value.
std::vector<unsigned long> two_sizes() {
    // Each image is its width, its height and then width times height pixels: 2 + 4 values here,
    // followed by 2 + 9 for the second image.
    std::vector<unsigned long> values{2, 2, 0xff000001, 0xff000002, 0xff000003, 0xff000004, 3, 3};
    // The pixels run from 0x80000010 to 0x80000018, the first and last values checked below.
    for (unsigned long i = 0; i < 9; ++i) values.push_back(0x80000010 + i);
    return values;
}

TEST(row_icons, the_window_icon_of_a_property_is_the_size_that_suits_the_row) {
    const auto values = two_sizes();
    const struct {
        // A size between or below the images takes the next larger one, so 1 gives the 2x2. Beyond
        // the largest, the largest is used, so 40 gives the 3x3.
        int size;
        int width;
    } cases[] = {{2, 2}, {3, 3}, {1, 2}, {40, 3}};
    for (const auto& c : cases) {
        const auto image = pick_net_wm_icon(values, c.size);
        ASSERT_TRUE(image) << c.size;
        EXPECT_EQ(image->width, c.width) << c.size;
        ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(c.width * c.width));
        // The first and last pixel together show that the copy starts after the two size values
        // and stops at the end of its own image.
        EXPECT_EQ(image->pixels.front(), c.width == 2 ? 0xff000001u : 0x80000010u);
        EXPECT_EQ(image->pixels.back(), c.width == 2 ? 0xff000004u : 0x80000018u);
    }
}

TEST(row_icons, a_property_that_claims_more_than_it_holds_is_read_no_further) {
    auto values = two_sizes();
    std::vector<unsigned long> truncated(values.begin(), values.end() - 1); // the 3x3 lacks a pixel
    const auto kept = pick_net_wm_icon(truncated, 40);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, 2) << "only the whole image is used";
    // In order: nothing, a width without a height, 256 pixels claimed with three present, a size
    // of zero, and 25,000,000 pixels claimed with one present. In the last, 0xffffffff squared
    // leaves 1 in 32 bits, so a narrow product would find the two values enough.
    const std::vector<std::vector<unsigned long>> unusable{
        {},
        {16},
        {16, 16, 1, 2, 3},
        {0, 0},
        {5000, 5000, 1},
        {0xffffffffUL, 0xffffffffUL, 1, 2}, // a size whose pixel count overflows 32 bits
    };
    for (const auto& property : unusable) EXPECT_FALSE(pick_net_wm_icon(property, 20)) << property.size();
}

TEST(row_icons, the_same_icon_has_one_path_and_paths_name_only_icons) {
    const std::string path = register_row_icon({.name = "text-editor", .pixels = {}});
    EXPECT_EQ(register_row_icon({.name = "text-editor", .pixels = {}}), path);
    EXPECT_NE(register_row_icon({.name = "text-editor2", .pixels = {}}), path);
    // Without a name the pixels decide the path, and one differing pixel is enough.
    EXPECT_NE(register_row_icon({.name = "", .pixels = {1, 1, {0xffffffff}}}),
              register_row_icon({.name = "", .pixels = {1, 1, {0xff000000}}}));
    const auto key = row_icon_key(path);
    ASSERT_TRUE(key);
    // The leading slash of a URL path is accepted and does not change the key.
    EXPECT_EQ(row_icon_key("/" + path), key);
    EXPECT_EQ(row_icon_source(*key)->name, "text-editor");
    // The key is exactly sixteen hex digits between `icon/` and `.png`. These have a parent
    // folder, too few digits, a `g`, another folder and another ending.
    for (const char* other : {"icon/../index.html", "icon/0123.png", "icon/0123456789abcdeg.png", "/_app/x.png",
                              "icon/0123456789abcdef.svg"})
        EXPECT_FALSE(row_icon_key(other)) << other;
}

TEST(row_icons, only_the_latest_sources_are_remembered) {
    const auto path_of = [](std::uint32_t n) { return register_row_icon({.name = {}, .pixels = {1, 1, {n}}}); };
    const auto first = row_icon_key(path_of(0));
    // With number 0 this registers one source more than is remembered, so exactly the first must
    // go.
    for (std::uint32_t n = 1; n <= row_icon_sources; ++n) path_of(n);
    EXPECT_FALSE(row_icon_source(*first)) << "the oldest is forgotten";
    EXPECT_TRUE(row_icon_source(*row_icon_key(path_of(row_icon_sources))));
}

TEST(row_icons, the_cache_keeps_to_its_bound_dropping_the_least_recently_used) {
    // Rounded down, three of these fit within the bound and a fourth does not.
    const std::string big(row_icon_cache_bytes / 3, 'x');
    for (const char* key : {"k1", "k2", "k3"}) cache_row_icon(key, big);
    ASSERT_TRUE(cached_row_icon("k1")); // used: k2 is now the oldest
    cache_row_icon("k4", big);
    EXPECT_TRUE(cached_row_icon("k1"));
    EXPECT_FALSE(cached_row_icon("k2"));
    EXPECT_TRUE(cached_row_icon("k4"));
}

TEST(row_icons, an_address_asks_for_the_side_of_the_pages_scale) {
    // The side is 20 pixels times the scale, so 1.25 gives 25. The fallback scale counts only when
    // the address has no usable one: 0.5 is a number, so it is raised to 1 and gives 20 even
    // though the fallback is 2.
    struct Case {
        const char* address;
        int fallback_scale;
        int side;
    };
    for (const auto& [address, fallback, side] : {
             Case{"icon/0123456789abcdef.png", 1, 20},
             Case{"icon/0123456789abcdef.png", 2, 40},
             Case{"kavri://app/icon/0123456789abcdef.png?scale=2", 1, 40},
             Case{"icon/0123456789abcdef.png?scale=1", 2, 20},
             Case{"icon/0123456789abcdef.png?scale=1.5", 1, 30},
             Case{"icon/0123456789abcdef.png?scale=1.25", 1, 25},
             Case{"icon/0123456789abcdef.png?v=3&scale=2#x", 1, 40},
             // Beyond what a monitor has: kept within 1 to 4.
             Case{"icon/0123456789abcdef.png?scale=100", 1, 80},
             Case{"icon/0123456789abcdef.png?scale=0.5", 2, 20},
             // Not a number: the fallback.
             Case{"icon/0123456789abcdef.png?scale=2x", 1, 20},
             Case{"icon/0123456789abcdef.png?scale=", 2, 40},
             Case{"icon/0123456789abcdef.png?scale=nan", 1, 20},
             Case{"icon/0123456789abcdef.png?scales=3", 1, 20},
         })
        EXPECT_EQ(requested_row_icon_side(address, fallback), side) << address;
}

TEST(row_icons, one_icon_made_at_two_sides_is_cached_as_two_files) {
    const std::string key = "00000000000000aa";
    cache_row_icon(made_row_icon_key(key, 20), "small");
    cache_row_icon(made_row_icon_key(key, 40), "large");
    EXPECT_EQ(cached_row_icon(made_row_icon_key(key, 20)), "small");
    EXPECT_EQ(cached_row_icon(made_row_icon_key(key, 40)), "large");
    // A side that was never stored is a miss; no neighbouring size is handed out in its place.
    EXPECT_FALSE(cached_row_icon(made_row_icon_key(key, 30)));
    EXPECT_NE(made_row_icon_key("00000000000000ab", 20), made_row_icon_key(key, 20));
}

TEST(row_icons, a_failed_icon_is_tried_again_after_the_failures_are_forgotten) {
    mark_row_icon_failed("f1");
    EXPECT_TRUE(row_icon_failed("f1"));
    forget_failed_row_icons();
    EXPECT_FALSE(row_icon_failed("f1"));
}

} // namespace
} // namespace kavri
