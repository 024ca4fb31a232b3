/*
 * Exercises the text channel between a page and the app from both ends. A call arrives as JSON
 * with a number and a message, and the answer goes back as JSON under the same number. Message and
 * answer cross as strings inside that JSON, so the channel does not look at what they hold. An
 * address is matched against an origin on its own, apart from the calls.
 */
#include "core/page_bridge_channel.h"

#include "core/page_bridge.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(page_bridge_channel, decodes_a_numbered_call_and_nothing_else) {
    const auto call = decode_channel_call(R"({"id":7,"message":"{\"kind\":\"command\"}","extra":[]})");
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->id, 7u);
    EXPECT_EQ(call->message, R"({"kind":"command"})");
    // This is 2^53 - 1, the largest integer up to which a JavaScript number is exact. It does not
    // fit 32 bits, so the id needs a wider type.
    EXPECT_EQ(decode_channel_call(R"({"message":"x","id":9007199254740991})")->id, 9007199254740991u);

    for (const char* json : {
             "",
             "7",
             "\"text\"",
             "[]",
             "null",
             R"({"message":"x"})",             // no id
             R"({"id":1})",                     // no message
             R"({"id":-1,"message":"x"})",      // ids count up from the page's first call
             R"({"id":1.5,"message":"x"})",
             R"({"id":"1","message":"x"})",
             R"({"id":1,"message":{"kind":"command"}})", // the call crosses as text
             R"({"id":1,"id":2,"message":"x"})",
         }) {
        SCOPED_TRACE(json);
        const auto decoded = decode_channel_call(json);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), "malformed bridge message");
    }
}

TEST(page_bridge_channel, answers_carry_the_call_number_and_the_text_unchanged) {
    // The answer is itself JSON but goes in as a string with its quotes escaped, which is why `z`
    // stays before `a`.
    EXPECT_EQ(channel_answer_json(7, std::string(R"({"z":1,"a":"日本"})")),
              R"({"id":7,"answer":"{\"z\":1,\"a\":\"日本\"}"})");
    EXPECT_EQ(channel_answer_json(8, std::unexpected(std::string("no such folder"))),
              R"({"id":8,"failure":"no such folder"})");
    // An error text of the system may hold bytes of a file name that are not UTF-8.
    EXPECT_EQ(channel_answer_json(9, std::unexpected(std::string("cannot open \xff"))),
              "{\"id\":9,\"failure\":\"cannot open \xef\xbf\xbd\"}");
}

TEST(page_bridge_channel, another_origin_is_matched_as_exactly_as_the_own_scheme) {
    constexpr std::string_view origin = "https://kavri.example/";
    EXPECT_TRUE(on_app_origin("https://kavri.example/", origin));
    EXPECT_TRUE(on_app_origin("https://kavri.example/_app/immutable/entry/start.js", origin));
    // Near misses, such as a missing final slash or a host that only begins like the right one.
    for (const char* other : {"https://kavri.example", "https://kavri.example.com/", "http://kavri.example/",
                              "https://kavri.exampl/", "kavri://app/", "about:blank", ""})
        EXPECT_FALSE(on_app_origin(other, origin)) << other;
    // Without a second argument the origin is the app's own scheme, so the address accepted above
    // is refused here.
    EXPECT_FALSE(on_app_origin("https://kavri.example/"));
}

} // namespace
} // namespace kavri
