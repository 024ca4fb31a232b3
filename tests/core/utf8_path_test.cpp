#include "platform/files/utf8_path.h"

#include "platform/files/file_io.h"
#include "scratch_home.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <dirent.h>
#endif

#include <string>
#include <vector>

namespace kavri {
namespace {

using testing::scratch_home;
using testing::separator;

#if !defined(_WIN32)
using raw_name = std::string;

// The names as the system stores them, byte for byte.
std::vector<raw_name> raw_names(const std::string& folder) {
    std::vector<raw_name> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

raw_name raw_name_of(const std::string& utf8) { return utf8; }
#else
using raw_name = std::wstring;

// The names as the system stores them, in UTF-16.
std::vector<raw_name> raw_names(const std::filesystem::path& folder) {
    std::vector<raw_name> names;
    WIN32_FIND_DATAW entry;
    const HANDLE find = ::FindFirstFileW((folder / L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return names;
}

// The standard library's own conversion of valid UTF-8, as the yardstick.
raw_name raw_name_of(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).native();
}
#endif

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
        EXPECT_EQ(utf8_from_path(path), utf8_from_path(home.root()) + separator + name);
        ASSERT_TRUE(write_file_atomic(path, name));
        EXPECT_EQ(scratch_home::read(path), name);
        const auto on_disk = raw_names(home.root());
        EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), raw_name_of(name)), on_disk.end()) << name;
    }
}

#if !defined(_WIN32)
// A POSIX name need not be UTF-8 at all; it still names the same file.
TEST(utf8_path, bytes_that_are_not_utf8_pass_through_on_posix) {
    const std::string bytes = "caf\xE9 \xFF\xFE";
    EXPECT_EQ(utf8_from_path(path_from_utf8(bytes)), bytes);
    EXPECT_EQ(path_from_utf8(bytes).native(), bytes);
}
#else
// The standard library throws on these; a name read from the disk or a
// folder typed by the user must never end the program.
TEST(utf8_path, ill_formed_text_and_unpaired_surrogates_become_replacement_characters) {
    EXPECT_EQ(path_from_utf8("caf\xE9 \xFF\xFE").native(), L"caf\xFFFD \xFFFD\xFFFD");
    EXPECT_EQ(path_from_utf8("\xE6\x97 \xC0\xAF").native(), L"\xFFFD \xFFFD\xFFFD");
    EXPECT_EQ(utf8_from_path(std::filesystem::path(std::wstring{L'a', wchar_t(0xD800), L'b', wchar_t(0xDC00)})),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}
#endif

} // namespace
} // namespace kavri
