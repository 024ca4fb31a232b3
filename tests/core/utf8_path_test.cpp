#include "utf8_path.h"

#include "file_io.h"
#include "scratch_home.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

namespace kavri {
namespace {

using testing::scratch_home;

// The names as the system stores them, byte for byte.
std::vector<std::string> raw_names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

TEST(utf8_path, japanese_and_emoji_names_reach_the_disk_and_come_back_unchanged) {
    scratch_home home;
    const std::string names[] = {
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.json",            // 日本語.json
        "\xF0\x9F\x98\x80 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x92\xBB", // 😀 👨‍💻
        "\xEF\xBD\xB6\xEF\xBE\x85 \xE3\x82\xAB\xE3\x83\x8A",     // half- and full-width kana
    };
    for (const std::string& name : names) {
        const std::filesystem::path path = home.root() / path_from_utf8(name);
        EXPECT_EQ(utf8_from_path(path.filename()), name);
        EXPECT_EQ(utf8_from_path(path), home.root().string() + "/" + name);
        ASSERT_TRUE(write_file_atomic(path, name));
        EXPECT_EQ(scratch_home::read(path), name);
        const auto on_disk = raw_names(home.root().string());
        EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), name), on_disk.end()) << name;
    }
}

// A POSIX name need not be UTF-8 at all; it still names the same file.
TEST(utf8_path, bytes_that_are_not_utf8_pass_through_on_posix) {
    const std::string bytes = "caf\xE9 \xFF\xFE";
    EXPECT_EQ(utf8_from_path(path_from_utf8(bytes)), bytes);
    EXPECT_EQ(path_from_utf8(bytes).native(), bytes);
}

} // namespace
} // namespace kavri
