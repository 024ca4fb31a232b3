#include "platform/file_icons.h"

#include <gtest/gtest.h>

namespace kavri::platform {
namespace {

// Names only: none of these files exists, and none needs to.
TEST(file_icons, the_icon_of_a_file_is_that_of_the_type_its_name_says) {
    const std::string text = file_type_icon("/nowhere/メモ notes.txt");
    EXPECT_TRUE(text.starts_with("icon/") && text.ends_with(".png")) << text;
    EXPECT_EQ(file_type_icon("OTHER.TXT"), text) << "one type, one icon path";
    EXPECT_NE(file_type_icon("photo.png"), text);
    EXPECT_FALSE(file_type_icon("photo.png").empty());
    // Nothing certain to go by: the row keeps its generic picture.
    EXPECT_EQ(file_type_icon("kavri-no-extension"), "");
}

} // namespace
} // namespace kavri::platform
