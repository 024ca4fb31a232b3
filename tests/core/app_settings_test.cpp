/*
 * Checks how settings become text, how text is parsed back, and how load_settings and
 * save_settings treat the settings.json in the data folder. Some tests work on strings alone. The
 * others create a scratch_home first, then change the environment or write a file, and then call
 * load or save, which find the folder through the environment. A save hands back the settings that
 * applied before it, so tests look at that result and at a later load or the bytes in the file.
 */
#include "core/app_settings.h"

#include "core/data_dir.h"
#include "scratch_home.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::os_error_text;
using testing::scratch_home;
using testing::separator;
using testing::set_variable;
using namespace std::string_literals;

// The four members a settings file must have, without the braces, so that tests can append further
// members after a comma or wrap the text in something wrong. The three optional members are left
// out.
const std::string minimal_members =
    "\"shortcut\":\"Alt+K\",\"theme_color\":\"rose\",\"font_family\":\"mono\",\"search_dirs\":[\"/d\"]";

// What minimal_members parses to. The last three values are the defaults filled in for the members
// it leaves out, so this and the string have to change together.
AppSettings minimal_settings() { return AppSettings{"Alt+K", "rose", "mono", {"/d"}, "system", false, 500}; }

// Leaves the five other fields unset, which a save reads as "keep what is stored", not as empty
// values.
SettingsUpdate only_required(std::string shortcut, std::string theme_color) {
    SettingsUpdate update;
    update.shortcut = std::move(shortcut);
    update.theme_color = std::move(theme_color);
    return update;
}

// All seven values differ from the defaults, so a field lost on the way through a file shows up as
// a mismatch. The shortcut ends in a three-byte UTF-8 character and one folder has a space in its
// name.
AppSettings custom_settings() {
    return AppSettings{"Ctrl+Alt+\xE3\x81\x82", "blue", "serif", {"/a", "/b c"}, "dark", true, 0};
}

TEST(app_settings, default_settings_file_has_eleven_lines) {
    scratch_home home;
    // A backslash and a quote in the folder name show the escaping.
    const fs::path folder = home.root() / "my \\ \"home\"";
    // HOME must be set before default_settings() runs, because the search folder is worked out
    // from it at that call. The folder itself is not created here, so the path is built without it
    // having to exist.
    set_variable("HOME", utf8_from_path(folder));
    // Backslashes are doubled, Windows' separators among them.
    std::string escaped_root;
    // A root of C:\t becomes C:\\t here. Nothing but backslashes is escaped, so the root path must
    // hold no quotes or control characters.
    for (const char c : utf8_from_path(home.root()))
        escaped_root += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::string escaped_separator = separator == "\\" ? "\\\\" : separator;
    const std::string escaped_folder = escaped_root + escaped_separator + "my \\\\ \\\"home\\\"";
    const std::string expected =
        "{\n"
        "  \"shortcut\": \"Ctrl+Space\",\n"
        "  \"theme_color\": \"zinc\",\n"
        "  \"font_family\": \"sans\",\n"
        "  \"search_dirs\": [\n"
        "    \"" +
        escaped_folder + escaped_separator +
        "Desktop\"\n"
        "  ],\n"
        "  \"theme_mode\": \"system\",\n"
        "  \"show_invisibles\": false,\n"
        "  \"search_debounce_ms\": 500\n"
        "}";
    EXPECT_EQ(settings_to_text(default_settings()), expected);
    // Ten line breaks make eleven lines, because the text ends at the closing brace with no
    // newline after it.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 10);
    // HOME still has the odd folder name, so this also proves that the escaped path survives the
    // way back.
    EXPECT_EQ(parse_settings(expected), default_settings());
}

TEST(app_settings, defaults_without_a_home_have_no_search_folder) {
    scratch_home home;
    // With no home there is no Desktop path to build. The list is then empty instead of holding a
    // relative path, and loading still succeeds with the other defaults.
    set_variable("HOME", std::nullopt);
    const AppSettings settings = load_settings();
    EXPECT_TRUE(settings.search_dirs.empty());
    EXPECT_EQ(settings.shortcut, "Ctrl+Space");
    // An empty list stays on one line as [], while a filled one is spread over several lines. The
    // line break and two spaces in the searched text fix the indent too.
    EXPECT_NE(settings_to_text(settings).find("\n  \"search_dirs\": [],\n"), std::string::npos);
}

TEST(app_settings, compact_form_lists_members_in_field_order) {
    EXPECT_EQ(settings_to_json(custom_settings()).dump(),
              "{\"shortcut\":\"Ctrl+Alt+\xE3\x81\x82\",\"theme_color\":\"blue\",\"font_family\":\"serif\","
              "\"search_dirs\":[\"/a\",\"/b c\"],\"theme_mode\":\"dark\",\"show_invisibles\":true,"
              "\"search_debounce_ms\":0}");
}

TEST(app_settings, reads_usable_files) {
    struct example {
        std::string text;
        AppSettings expected;
    };
    AppSettings largest = minimal_settings();
    // The largest value that fits in 32 unsigned bits. One more, 4294967296, is among the refused
    // texts of the next test.
    largest.search_debounce_ms = 4294967295u;
    AppSettings reordered = minimal_settings();
    reordered.theme_mode = "light";
    reordered.search_debounce_ms = 0;
    // White space around the object is fine, members may come in any order, and unknown ones are
    // skipped whatever they hold. Names are compared with their case, so "Shortcut":1 is an
    // unknown member and its wrong kind does no harm. The last two rows read back both written
    // forms.
    const example examples[] = {
        {"{" + minimal_members + "}", minimal_settings()},
        {" \r\n\t{" + minimal_members + "}\n\n ", minimal_settings()},
        {"{" + minimal_members + ",\"extra\":{\"x\":[1.5,null]},\"Shortcut\":1}", minimal_settings()},
        {"{" + minimal_members + ",\"search_debounce_ms\":4294967295}", largest},
        {"{\"search_debounce_ms\":0,\"theme_mode\":\"light\",\"search_dirs\":[\"/d\"],"
         "\"font_family\":\"mono\",\"theme_color\":\"rose\",\"shortcut\":\"Alt+K\"}",
         reordered},
        {settings_to_text(custom_settings()), custom_settings()},
        {settings_to_json(custom_settings()).dump(), custom_settings()},
    };
    for (const auto& e : examples) EXPECT_EQ(parse_settings(e.text), e.expected) << e.text;
}

TEST(app_settings, refuses_unusable_files_as_a_whole) {
    // The four required members are good in each text built here, so the added member alone is the
    // reason for the refusal.
    const auto with = [](const std::string& more) { return "{" + minimal_members + "," + more + "}"; };
    // One bad member makes the whole file unusable; the good ones are not picked out. Numbers are
    // judged by how they are written: 500.0 and 5e2 equal 500 and are still refused, as is -0. A
    // null is a wrong kind, not a missing member, even where the member is optional.
    const std::string refused[] = {
        "",
        "\xEF\xBB\xBF{" + minimal_members + "}",
        "{" + minimal_members + "} x",
        "{" + minimal_members + "}{}",
        "[{" + minimal_members + "}]",
        "{\"shortcut\":\"Alt+K\",\"theme_color\":\"rose\",\"search_dirs\":[]}",   // no font_family
        "{\"shortcut\":\"Alt+K\",\"theme_color\":\"rose\",\"font_family\":\"mono\"}", // no search_dirs
        with("\"search_debounce_ms\":500.5"),
        with("\"search_debounce_ms\":500.0"),
        with("\"search_debounce_ms\":5e2"),
        with("\"search_debounce_ms\":-1"),
        with("\"search_debounce_ms\":-0"),
        with("\"search_debounce_ms\":4294967296"),
        with("\"search_debounce_ms\":\"500\""),
        with("\"search_debounce_ms\":null"),
        with("\"show_invisibles\":null"),
        with("\"show_invisibles\":\"true\""),
        with("\"show_invisibles\":1"),
        with("\"theme_mode\":null"),
        with("\"theme_mode\":3"),
        with("\"shortcut\":\"Ctrl+Space\""),                                       // given twice
        "{\"shortcut\":null,\"theme_color\":\"rose\",\"font_family\":\"mono\",\"search_dirs\":[]}",
        "{\"shortcut\":\"A\",\"theme_color\":\"rose\",\"font_family\":\"mono\",\"search_dirs\":null}",
        "{\"shortcut\":\"A\",\"theme_color\":\"rose\",\"font_family\":\"mono\",\"search_dirs\":[1]}",
        "{\"shortcut\":\"A\",\"theme_color\":\"rose\",\"font_family\":\"mono\",\"search_dirs\":\"/d\"}",
        "{\"shortcut\":\"\xFF\",\"theme_color\":\"rose\",\"font_family\":\"mono\",\"search_dirs\":[]}",
    };
    for (const auto& text : refused) EXPECT_FALSE(parse_settings(text)) << text;
}

TEST(app_settings, first_use_gives_defaults_and_creates_only_the_folder) {
    scratch_home home;
    // Without a file, loading gives the defaults and makes the data folder, but writes no
    // settings.json. The empty name list below checks that after two loads.
    EXPECT_EQ(load_settings(), default_settings());
    EXPECT_EQ(load_settings().search_dirs, std::vector<std::string>{utf8_from_path(home.root() / "Desktop")});
    EXPECT_TRUE(fs::is_directory(home.data_dir()));
    EXPECT_TRUE(home.data_dir_names().empty());
}

TEST(app_settings, an_unusable_file_reads_as_defaults_and_stays_as_it_is) {
    scratch_home home;
    const std::string text = "{" + minimal_members + ",\"show_invisibles\":null}";
    home.write_data("settings.json", text);
    // The file holds a valid "Alt+K", yet the default shortcut comes back, because the null in
    // show_invisibles spoils the file as a whole.
    EXPECT_EQ(load_settings().shortcut, "Ctrl+Space");
    EXPECT_EQ(home.read_data("settings.json"), text);
}

TEST(app_settings, a_file_with_only_the_required_members_loads_with_the_defaults) {
    scratch_home home;
    home.write_data("settings.json", "{" + minimal_members + "}");
    EXPECT_EQ(load_settings(), minimal_settings());
}

TEST(app_settings, saving_keeps_stored_values_that_are_not_given) {
    scratch_home home;
    home.write_data("settings.json", settings_to_json(custom_settings()).dump());

    // The result is either the settings from before the save or an error text. It has to be
    // asserted before it is dereferenced, since reading an expected without a value is undefined.
    const auto old_settings = save_settings(only_required("Super+L", "green"));
    ASSERT_TRUE(old_settings) << old_settings.error();
    EXPECT_EQ(*old_settings, custom_settings());

    // Five fields keep their stored values. Among them is a delay of 0, which must not be mistaken
    // for "not set" and replaced by 500.
    AppSettings expected = custom_settings();
    expected.shortcut = "Super+L";
    expected.theme_color = "green";
    EXPECT_EQ(load_settings(), expected);
    // The compact file has been rewritten in the pretty form.
    EXPECT_EQ(home.read_data("settings.json"), settings_to_text(expected));
}

TEST(app_settings, saving_takes_given_values_as_they_are) {
    scratch_home home;
    home.write_data("settings.json", settings_to_text(custom_settings()));
    // Empty strings, an empty list, false and 0 are all given values here; only an unset optional
    // means "keep". So "serif", the two folders, "dark" and true are really replaced, and a save
    // accepts empty text even for the required fields.
    const SettingsUpdate update{"", "", "", std::vector<std::string>{}, "", false, 0};
    ASSERT_TRUE(save_settings(update));
    // The extra parentheses stop the macro from taking the commas inside the braces as separators
    // between its own arguments.
    EXPECT_EQ(load_settings(), (AppSettings{"", "", "", {}, "", false, 0}));
    EXPECT_NE(home.read_data("settings.json").find("  \"search_dirs\": [],\n"), std::string::npos);
}

TEST(app_settings, saving_without_a_usable_file_merges_with_the_defaults) {
    // The empty string stands for "no file at all", as the check below then writes nothing. The
    // second text is a file that lacks required members. Both must give the same result.
    for (const char* stored : {"", "{\"shortcut\":\"Alt+K\"}"}) {
        scratch_home home;
        if (*stored) home.write_data("settings.json", stored);
        // "zinc" is already the default colour, so just the shortcut and the delay differ from the
        // defaults in what is expected below.
        SettingsUpdate update = only_required("Alt+J", "zinc");
        update.search_debounce_ms = 250;
        const auto old_settings = save_settings(update);
        ASSERT_TRUE(old_settings);
        EXPECT_EQ(*old_settings, default_settings());
        AppSettings expected = default_settings();
        expected.shortcut = "Alt+J";
        expected.search_debounce_ms = 250;
        EXPECT_EQ(load_settings(), expected);
    }
}

TEST(app_settings, saving_drops_members_it_does_not_know) {
    scratch_home home;
    home.write_data("settings.json", "{" + minimal_members + ",\"legacy\":true}");
    ASSERT_TRUE(save_settings(only_required("Alt+K", "rose")));
    // The saved values equal the stored ones, so the differences are the lost "legacy" member, the
    // pretty form, and the three optional members now written out with their defaults.
    EXPECT_EQ(home.read_data("settings.json"), settings_to_text(minimal_settings()));
}

TEST(app_settings, save_when_the_folder_cannot_be_made_fails_with_the_system_text) {
    scratch_home home;
    // A plain file in the place of the home makes creating a folder below it fail, without
    // depending on the permissions of the user who runs the test.
    const fs::path file_as_home = home.root() / "plain-file";
    home.write(file_as_home, "");
    set_variable("HOME", utf8_from_path(file_as_home));
    EXPECT_EQ(
        save_settings(only_required("Alt+K", "rose")),
        std::unexpected("Failed to create the data folder: " + utf8_from_path(file_as_home) + ": " +
                        os_error_text("Not a directory (os error 20)", testing::windows_error::not_a_directory)));
    // Loading has no error to report: where saving fails, it falls back to the defaults.
    EXPECT_EQ(load_settings().shortcut, "Ctrl+Space");
}

TEST(app_settings, the_data_directory_follows_home_over_userprofile) {
    scratch_home home;
    const fs::path other = home.root() / "profile";
    // Naming a folder that does not exist makes the last check meaningful: if the save had used
    // USERPROFILE, the folder would have been created.
    set_variable("USERPROFILE", utf8_from_path(other));
    ASSERT_TRUE(save_settings(only_required("Alt+K", "rose")));
    EXPECT_TRUE(fs::exists(home.data_dir() / "settings.json"));
    EXPECT_FALSE(fs::exists(other));
}

// Nine ways a settings file can be there and still not be used; a save
// must not overwrite any of them without keeping a copy.
TEST(app_settings, saving_over_an_unusable_file_first_keeps_it_under_a_new_name) {
    // The s suffix on the text with NUL bytes matters: without it the string would end at the
    // first NUL and the content would be a usable file.
    const std::string unusable[] = {
        "{" + minimal_members,                                     // cut short
        "\xEF\xBB\xBF{" + minimal_members + "}",                     // byte-order mark
        "{" + minimal_members + ",\"shortcut\":\"x\"}",              // a member twice
        "{" + minimal_members + "}\0\0"s,                          // NUL bytes after it
        "[" + minimal_members + "]",                               // wrong shape
        "{\"shortcut\":\"Alt+K\"}",                                // required members missing
        "{" + minimal_members + ",\"search_debounce_ms\":500.5}",   // wrong kind of number
        "{" + minimal_members + ",\"theme_mode\":null}",
        "{\"shortcut\":\"\xFF\",\"theme_color\":\"\",\"font_family\":\"\",\"search_dirs\":[]}", // invalid UTF-8
    };
    for (const auto& content : unusable) {
        // A new home for each content, so the copies counted below come from this one save.
        scratch_home home;
        home.write_data("settings.json", content);
        const auto old_settings = save_settings(only_required("Alt+J", "zinc"));
        ASSERT_TRUE(old_settings) << old_settings.error();
        EXPECT_EQ(*old_settings, default_settings());
        // Exactly one copy is expected, with the same bytes as the unusable file. The save itself
        // still succeeds, so the new file loads in the check that follows.
        EXPECT_EQ(home.kept_contents("settings.json"), std::vector<std::string>{content});
        EXPECT_EQ(load_settings().shortcut, "Alt+J");
    }
}

} // namespace
} // namespace kavri
