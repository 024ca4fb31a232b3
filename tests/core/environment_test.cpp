#include "platform/files/environment.h"

#include "core/unicode_text.h"
#include "scratch_home.h"

#include <gtest/gtest.h>

#include <string>

namespace kavri {
namespace {

using testing::saved_variable;
using testing::set_variable;

// Windows keeps the environment in UTF-16: the value must come back as the
// same UTF-8, at any length, and not through the narrow code page.
TEST(environment, values_come_back_as_the_same_utf8_text_and_unset_is_not_empty) {
    saved_variable saved("KAVRI_TEST_VARIABLE");
    std::string long_japanese;
    for (int i = 0; i < 2000; ++i) long_japanese += "\xE6\x97\xA5\xF0\x9F\x98\x80"; // 日😀
    for (const std::string& value :
         {std::string("/home/someone"), std::string("C:\\Users\\\xE3\x83\xA6\xE3\x83\xBC"), long_japanese}) {
        set_variable("KAVRI_TEST_VARIABLE", value);
        EXPECT_EQ(environment_variable("KAVRI_TEST_VARIABLE"), value) << value.size();
    }
    set_variable("KAVRI_TEST_VARIABLE", std::nullopt);
    EXPECT_EQ(environment_variable("KAVRI_TEST_VARIABLE"), std::nullopt);
}

// "\xED\xA0\x80" stands for an unpaired surrogate: no Unicode text, and it
// must not turn into one on the way.
TEST(environment, a_value_that_is_no_unicode_stays_ill_formed) {
    saved_variable saved("KAVRI_TEST_VARIABLE");
    set_variable("KAVRI_TEST_VARIABLE", "/h/\xED\xA0\x80/x");
    const auto value = environment_variable("KAVRI_TEST_VARIABLE");
    ASSERT_TRUE(value);
    EXPECT_FALSE(is_valid_utf8(*value));
    EXPECT_EQ(*value, "/h/\xED\xA0\x80/x");
}

} // namespace
} // namespace kavri
