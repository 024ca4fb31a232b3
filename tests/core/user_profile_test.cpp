// Where a Windows user's data lives: HOME is usually not set there, and the
// data folder is then .kavri in the user's profile folder (USERPROFILE),
// which is where the default Desktop entry of the settings points too.
#include "core/app_settings.h"
#include "core/data_dir.h"
#include "platform/files/utf8_path.h"
#include "scratch_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::scratch_home;
using testing::set_variable;

// What the program puts between a folder and a name: a backslash on Windows.
const std::string separator(1, static_cast<char>(fs::path::preferred_separator));

// A Japanese user name: on Windows the variable is set and read as UTF-16,
// so it comes through only if neither side goes through the code page.
const std::string user_name = "\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E"; // 山田 太郎

std::string json_escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

TEST(user_profile, without_home_the_data_folder_and_the_desktop_entry_are_in_the_profile_folder) {
    scratch_home home;
    const std::string profile = utf8_from_path(home.root()) + separator + user_name;
    set_variable("HOME", std::nullopt);
    set_variable("USERPROFILE", profile);

    const auto path = settings_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(utf8_from_path(*path), profile + separator + ".kavri" + separator + "settings.json");
    const std::string desktop = profile + separator + "Desktop";
    EXPECT_EQ(load_settings().search_dirs, std::vector<std::string>{desktop});
    EXPECT_TRUE(fs::is_directory(home.root() / path_from_utf8(user_name) / ".kavri"));

    SettingsUpdate defaults;
    defaults.shortcut = "Ctrl+Space";
    defaults.theme_color = "zinc";
    ASSERT_TRUE(save_settings(defaults));
    const std::string text =
        scratch_home::read(home.root() / path_from_utf8(user_name) / ".kavri" / "settings.json");
    EXPECT_EQ(text,
              "{\n"
              "  \"shortcut\": \"Ctrl+Space\",\n"
              "  \"theme_color\": \"zinc\",\n"
              "  \"font_family\": \"sans\",\n"
              "  \"search_dirs\": [\n"
              "    \"" +
                  json_escaped(desktop) +
                  "\"\n"
                  "  ],\n"
                  "  \"theme_mode\": \"system\",\n"
                  "  \"show_invisibles\": false,\n"
                  "  \"search_debounce_ms\": 500\n"
                  "}");
#if defined(_WIN32)
    // Spelled out, apart from the escaping above: a drive, then every
    // separator a backslash, doubled in the JSON text.
    const std::string tail = "\\\\" + user_name + "\\\\Desktop\"\n";
    EXPECT_NE(text.find("    \"" + utf8_from_path(home.root()).substr(0, 1) + ":\\\\"), std::string::npos) << text;
    EXPECT_NE(text.find(tail), std::string::npos) << text;
    EXPECT_EQ(text.find('/'), std::string::npos) << text;
#endif
}

} // namespace
} // namespace kavri
