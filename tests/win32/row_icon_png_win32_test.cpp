/*
 * Checks png_of_argb by reading the PNG signature, the header chunk's name and the big-endian
 * width and height straight from the bytes it returns.
 */
#include "platform/win32/row_icon_png_win32.h"

#include <gtest/gtest.h>

namespace kavri::platform {
namespace {

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Without the cast a byte from 0x80 up could sign-extend and overwrite the bytes already
    // shifted in.
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

TEST(win32_row_icon_png, an_icons_pixels_become_a_png_file_of_their_size) {
    const auto png = png_of_argb({3, 2, {0xff112233, 0x80445566, 0, 0xffffffff, 0xff000000, 0x01020304}});
    ASSERT_TRUE(png) << png.error();
    ASSERT_GT(png->size(), 24u);
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png->substr(12, 4), "IHDR");
    EXPECT_EQ(big_endian(*png, 16), 3u);
    EXPECT_EQ(big_endian(*png, 20), 2u);
    EXPECT_FALSE(png_of_argb({2, 2, {1, 2, 3}})) << "fewer pixels than the size says";
    EXPECT_FALSE(png_of_argb({}));
}

} // namespace
} // namespace kavri::platform
