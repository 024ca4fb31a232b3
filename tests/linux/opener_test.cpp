#include "opener.h"

#include <gtest/gtest.h>


namespace kavri::platform {
namespace {

TEST(opener, failures_come_back_as_the_handlers_error_text) {
    const struct {
        const char* target;
        const char* words; // part of GIO's message
    } cases[] = {
        {"/nonexistent/フォルダ/some file.txt", "No such file"},
        {"no-such-scheme-kavri:whatever", "not supported"}, // no handler for the scheme
    };
    for (const auto& c : cases) {
        const auto opened = open_with_default_handler(c.target);
        ASSERT_FALSE(opened) << c.target;
        EXPECT_NE(opened.error().find(c.words), std::string::npos) << c.target << ": " << opened.error();
    }
}

} // namespace
} // namespace kavri::platform
