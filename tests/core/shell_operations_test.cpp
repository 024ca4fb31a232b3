/*
 * Checks the gate between a page's shell call and the operations the app carries out for it. A
 * name and its JSON args are decoded into a variant holding one permitted operation, or into an
 * error text.
 */
#include "core/shell_operations.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(shell_operations, grants_exactly_hide_and_clipboard_write) {
    // Hiding takes no args, so the stray `width` is ignored and not refused.
    auto hide = decode_shell_operation("window.hide", Json({{"width", 10}}));
    ASSERT_TRUE(hide) << hide.error();
    EXPECT_TRUE(std::holds_alternative<HideWindow>(*hide));

    auto write = decode_shell_operation("clipboard.writeText", Json({{"text", "\xe3\x81\x82"}}));
    ASSERT_TRUE(write) << write.error();
    ASSERT_TRUE(std::holds_alternative<WriteClipboardText>(*write));
    EXPECT_EQ(std::get<WriteClipboardText>(*write).text, "\xe3\x81\x82");

    // Names are compared exactly, so another case or a trailing space is enough to be refused.
    for (const char* name : {"window.setSize", "window.close", "Window.hide", "window.hide ", "process.exit",
                             "clipboard.readText", "clipboard.writetext", ""}) {
        // The args would suit a clipboard write, so the refusal rests on the name alone.
        auto refused = decode_shell_operation(name, Json({{"text", "x"}}));
        ASSERT_FALSE(refused) << name;
        EXPECT_EQ(refused.error(), std::string("operation not allowed: ") + name);
    }
}

TEST(shell_operations, clipboard_write_needs_a_text) {
    // The last case is not an object at all and must give the same kind of error, naming both the
    // member and the operation.
    for (const char* args : {R"({"content":"x"})", R"({"text":null})", R"({"text":1})", R"("x")"}) {
        auto refused = decode_shell_operation("clipboard.writeText", Json::parse(args));
        ASSERT_FALSE(refused) << args;
        EXPECT_NE(refused.error().find("`text`"), std::string::npos) << refused.error();
        EXPECT_NE(refused.error().find("clipboard.writeText"), std::string::npos) << refused.error();
    }
}

} // namespace
} // namespace kavri
