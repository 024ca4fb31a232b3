/*
 * Checks which links are handed to the system's default handler instead of being followed in the
 * page. opens_outside judges the address alone by its scheme, while wants_default_handler also
 * weighs how the link was activated. The cases start from one click that qualifies and change a
 * detail or two, so a failure points at the rule that broke.
 */
#include "core/link_policy.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

// A primary-button click on a "_blank" link: the case that opens outside.
LinkActivation blank_click(std::string_view address) {
    // The two modifier key fields are left to their defaults, and the cases below set them where a
    // key is held.
    return {.address = address,
            .user_gesture = true,
            .link_clicked = true,
            .mouse_button = 1,
            .new_window = true,
            .target_blank = true};
}

TEST(link_policy, web_mail_and_telephone_addresses_open_outside_in_any_letter_case) {
    for (const char* address : {"http://a", "https://a/b?q=1", "HTTPS://A", "mailto:x@y", "tel:+81", "Tel:1"})
        EXPECT_TRUE(opens_outside(address)) << address;
    // The scheme needs its colon, so "http" alone fails, and a leading blank is not trimmed away.
    for (const char* address : {"ftp://a", "file:///etc/hostname", "kavri://app/", "javascript:alert(1)",
                                "data:text/html,x", "about:blank", "http", "", " https://a"})
        EXPECT_FALSE(opens_outside(address)) << address;
}

TEST(link_policy, only_plain_primary_clicks_on_blank_or_with_ctrl_or_shift_go_to_the_default_handler) {
    struct Case {
        const char* what;
        LinkActivation link;
        bool opens;
    };
    // Takes the link by value, so changing it leaves the shared starting link as it was.
    auto with = [](LinkActivation link, auto change) {
        change(link);
        return link;
    };
    const LinkActivation blank = blank_click("https://example.com/");
    const LinkActivation same_frame = with(blank, [](LinkActivation& l) {
        l.new_window = false;
        l.target_blank = false;
    });
    const Case cases[] = {
        {"_blank", blank, true},
        {"from the keyboard", with(blank, [](LinkActivation& l) { l.mouse_button = 0; }), true},
        {"ctrl on a same-frame link", with(same_frame, [](LinkActivation& l) { l.ctrl_or_shift = true; }), true},
        {"plain same-frame link", same_frame, false},
        {"middle button", with(blank, [](LinkActivation& l) { l.mouse_button = 2; }), false},
        {"alt or meta held", with(blank, [](LinkActivation& l) { l.alt_or_meta = true; }), false},
        {"alt with ctrl", with(same_frame, [](LinkActivation& l) { l.alt_or_meta = l.ctrl_or_shift = true; }),
         false},
        {"a named window", with(blank, [](LinkActivation& l) { l.target_blank = false; }), false},
        {"not a user gesture", with(blank, [](LinkActivation& l) { l.user_gesture = false; }), false},
        {"script navigation", with(blank, [](LinkActivation& l) { l.link_clicked = false; }), false},
        {"ftp", blank_click("ftp://example.com/file"), false},
        {"file", blank_click("file:///etc/hostname"), false},
        {"mailto", blank_click("mailto:someone@example.com"), true},
    };
    // Button 0 stands for the keyboard and passes like button 1. Alt or meta wins over ctrl or
    // shift when both are held.
    for (const Case& c : cases) EXPECT_EQ(wants_default_handler(c.link), c.opens) << c.what;
}

} // namespace
} // namespace kavri
