/*
 * Fixes what the strict JSON reader refuses and accepts, what it preserves of a value, and the
 * exact text the pretty writer gives. Reader and writer both report failure through their result,
 * which the tests check before they use the value. Member order and number kinds matter because a
 * value read from a data file may be written back.
 */
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kavri {
namespace {

using namespace std::string_literals;

TEST(json_text, refuses_what_a_data_file_may_not_hold) {
    // The cases with a NUL need the s suffix: without it the std::string would end at the first
    // zero byte, and "{}\0" would become the valid "{}".
    const std::string refused[] = {
        "",
        "   ",
        "\xEF\xBB\xBF{}",                   // byte-order mark
        " \xEF\xBB\xBF{}",                  // byte-order mark after white space
        "\xEF\xBB{}",                       // a cut byte-order mark
        "{} x",                             // text after the value
        "{}{}",                             // a second value
        "{}\0"s,                            // a NUL after the value
        "{}\0{\"x\":1}"s,
        "[\"a\0b\"]"s,                       // a raw NUL in a string
        "\f{}",                             // form feed is not JSON white space
        "\xC2\xA0{}",                       // nor is a no-break space
        "{\"a\":1,\"a\":1}",                // a member named twice
        "{\"a\":1,\"b\":{},\"a\":2}",       // ... with another between
        "[{\"t\":1},{\"t\":2,\"t\":3}]",    // ... in a nested object
        "{\"a\":{\"b\":1,\"b\":1}}",
        "\"\xFF\"",                         // invalid UTF-8 in a string
        "\"\xC0\xAF\"",                     // overlong form
        "\"\\ud800\"",                      // lone surrogate escape
        "[1,]",
        "{\"a\":1,}",
        "// note\n{}",
        "{'a':1}",
        "[01]",
        "[NaN]",
        "[1e400]",                          // beyond any double
    };
    // PrintToString makes control and invalid bytes readable in the failure message.
    for (const auto& text : refused) EXPECT_FALSE(parse_strict_json(text)) << ::testing::PrintToString(text);
}

TEST(json_text, accepts_json_white_space_and_reused_names_in_other_objects) {
    const std::string accepted[] = {
        " \t\r\n{}\r\n\t ",
        "[{\"a\":1},{\"a\":2}]",
        "{\"a\":{\"a\":1},\"b\":[{\"a\":1}]}",
        "\"\xE6\x97\xA5\xE6\x9C\xAC\"",
        "\"\\ud83d\\ude00\"",
        "null",
    };
    for (const auto& text : accepted) EXPECT_TRUE(parse_strict_json(text)) << text;
}

TEST(json_text, keeps_the_kind_of_every_number) {
    // The last number is 2^64, one more than a 64-bit unsigned integer can hold. 4294967296 is
    // 2^32, so it would be lost in a 32-bit type.
    const auto value = parse_strict_json("[500, 500.0, 5e2, -1, -0, 4294967296, 18446744073709551616]");
    ASSERT_TRUE(value);
    const Json& items = *value;
    EXPECT_TRUE(items[0].is_number_unsigned());
    EXPECT_TRUE(items[1].is_number_float());
    EXPECT_TRUE(items[2].is_number_float());
    // is_number_integer() also holds for unsigned numbers, so the second half is what shows that
    // the value is of the signed kind. "-0" is signed too, by its minus sign.
    EXPECT_TRUE(items[3].is_number_integer() && !items[3].is_number_unsigned());
    EXPECT_TRUE(items[4].is_number_integer() && !items[4].is_number_unsigned());
    EXPECT_TRUE(items[5].is_number_unsigned());
    EXPECT_EQ(items[5].get<std::uint64_t>(), 4294967296u);
    EXPECT_TRUE(items[6].is_number_float()); // too large for any integer kind
}

TEST(json_text, keeps_members_in_the_order_read) {
    const auto value = parse_strict_json("{\"z\":1,\"a\":[true,null],\"m\":\"x\"}");
    ASSERT_TRUE(value);
    // A map sorted by name would give a, m, z here instead of z, a, m.
    EXPECT_EQ(value->dump(), "{\"z\":1,\"a\":[true,null],\"m\":\"x\"}");
}

TEST(json_text, reads_deep_nesting_without_running_out_of_stack) {
    // A reader that calls itself for each bracket would need 200000 nested calls. The parsed value
    // is also destroyed within the test, so taking it down has to cope with the same depth.
    const std::size_t depth = 200000;
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_TRUE(parse_strict_json(text));
}

TEST(json_text, pretty_text_has_the_data_file_layout) {
    Json value = Json::object();
    value["name"] = "\xE6\x97\xA5\xE6\x9C\xAC \"q\" back\\slash\ttab\nline\x01\x7f/";
    value["empty"] = Json::array();
    value["list"] = Json::array({"a", "b"});
    value["nested"] = Json::array({Json::object({{"k", nullptr}}), Json::array()});
    value["flag"] = false;
    // The largest 32-bit unsigned value, which would come out as -1 if it passed through a signed
    // 32-bit type.
    value["number"] = 4294967295u;
    const auto text = to_pretty_text(value);
    ASSERT_TRUE(text);
    // Two spaces per level, empty arrays kept on one line, and no newline after the closing brace.
    EXPECT_EQ(*text,
              "{\n"
              "  \"name\": \"\xE6\x97\xA5\xE6\x9C\xAC \\\"q\\\" back\\\\slash\\ttab\\nline\\u0001\x7f/\",\n"
              "  \"empty\": [],\n"
              "  \"list\": [\n"
              "    \"a\",\n"
              "    \"b\"\n"
              "  ],\n"
              "  \"nested\": [\n"
              "    {\n"
              "      \"k\": null\n"
              "    },\n"
              "    []\n"
              "  ],\n"
              "  \"flag\": false,\n"
              "  \"number\": 4294967295\n"
              "}");
}

TEST(json_text, pretty_text_of_invalid_utf8_is_the_writer_error) {
    // The string can hold the bad byte while the value is being built; it is writing that fails,
    // and the failure comes back as an error text.
    const auto text = to_pretty_text(Json::array({"ok", "bad \xFF byte"}));
    ASSERT_FALSE(text);
    EXPECT_NE(text.error().find("invalid UTF-8"), std::string::npos) << text.error();
}

} // namespace
} // namespace kavri
