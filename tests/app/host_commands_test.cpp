// The command table as the page calls it, on the null desktop: what each
// command answers, what it stores, and how it refuses arguments it cannot
// use. The web view's own tests keep what needs the real page and bridge.
#include "app/host_commands.h"

#include "app/launcher_actions.h"
#include "core/app_settings.h"
#include "core/clipboard_history.h"
#include "platform/files/utf8_path.h"
#include "platform/hotkey.h"
#include "platform/launcher_window.h"
#include "platform/null/desktop_state_null.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kavri {
namespace {

namespace fs = std::filesystem;

class host_commands_table : public ::testing::Test {
protected:
    void SetUp() override {
        platform::reset_null_desktop();
        platform::init_hotkeys([](platform::UserEventTime time) { toggle_launcher_window(time); });
        ASSERT_TRUE(platform::create_launcher_window([](std::string, platform::BridgeReply) {}));
    }

    // One call as the page makes it; a refusal must carry a plain string.
    std::expected<Json, std::string> invoke(const std::string& name, const std::string& args_json = "{}") {
        auto result = dispatch(table, name, Json::parse(args_json));
        if (result) return *result;
        EXPECT_TRUE(result.error().is_string()) << "refused with a non-string: " << result.error().dump();
        return std::unexpected(result.error().is_string() ? result.error().get<std::string>()
                                                          : result.error().dump());
    }

    fs::path home_folder() const { return home.root(); }

    testing::scratch_home home;
    ClipboardHistory history;
    std::vector<Command> table = host_commands(history);
};

TEST_F(host_commands_table, greet_answers_with_one_sentence_naming_the_caller) {
    auto greeting = invoke("greet", R"({"name":"Ada"})");
    ASSERT_TRUE(greeting) << greeting.error();
    ASSERT_TRUE(greeting->is_string());
    const std::string text = greeting->get<std::string>();
    EXPECT_NE(text.find("Ada"), std::string::npos) << text;
    EXPECT_NE(text.find("kavri"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
}

TEST_F(host_commands_table, get_settings_without_a_file_gives_the_defaults) {
    auto settings = invoke("get_settings");
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ((*settings)["shortcut"], "Ctrl+Space");
    EXPECT_EQ((*settings)["search_debounce_ms"], 500);
    EXPECT_EQ((*settings)["search_dirs"], Json::array({utf8_from_path(home_folder() / "Desktop")}));
}

TEST_F(host_commands_table, save_settings_is_what_get_settings_returns_afterwards) {
    auto saved = invoke("save_settings",
                        R"({"shortcut":"Ctrl+Space","themeColor":"blue","searchDirs":["/tmp/a","/tmp/b"],
                            "showInvisibles":true,"searchDebounceMs":250,"unusedKey":1})");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, Json(nullptr));
    auto settings = invoke("get_settings");
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ((*settings)["theme_color"], "blue");
    EXPECT_EQ((*settings)["search_dirs"], Json::array({"/tmp/a", "/tmp/b"}));
    EXPECT_EQ((*settings)["show_invisibles"], true);
    EXPECT_EQ((*settings)["search_debounce_ms"], 250);
    EXPECT_EQ((*settings)["font_family"], "sans") << "an absent key keeps the stored value";
    EXPECT_TRUE(fs::exists(home_folder() / ".kavri" / "settings.json"));
}

TEST_F(host_commands_table, arguments_that_do_not_decode_fail_naming_argument_and_command_and_change_nothing) {
    ASSERT_TRUE(invoke("save_settings", R"({"shortcut":"Ctrl+Space","themeColor":"zinc"})"));
    const fs::path settings_file = home_folder() / ".kavri" / "settings.json";
    const std::string stored = home.read(settings_file);
    ASSERT_TRUE(invoke("save_snippet", R"({"title":"t","content":"c"})"));
    const fs::path snippets_file = home_folder() / ".kavri" / "snippets.json";
    const std::string snippets = home.read(snippets_file);

    struct Case {
        const char* command;
        const char* args;
        const char* argument;
    };
    const Case cases[] = {
        {"save_settings", R"({"shortcut":"Alt+Space","themeColor":"red","searchDebounceMs":250.5})",
         "searchDebounceMs"},
        {"save_settings", R"({"shortcut":"Alt+Space","themeColor":"red","searchDebounceMs":-1})",
         "searchDebounceMs"},
        {"save_settings", R"({"shortcut":"Alt+Space","themeColor":"red","searchDebounceMs":4294967296})",
         "searchDebounceMs"},
        {"save_settings", R"({"shortcut":"Alt+Space"})", "themeColor"},
        {"save_settings", R"({"shortcut":"Alt+Space","themeColor":null})", "themeColor"},
        {"save_settings", R"({"shortcut":"Alt+Space","themeColor":"red","searchDirs":["/a",1]})", "searchDirs"},
        {"save_settings", R"({"shortcut":"Alt+Space","themeColor":"red","showInvisibles":"yes"})",
         "showInvisibles"},
        {"save_snippet", R"({"title":"new","content":"c","tags":[1]})", "tags"},
        {"save_snippet", R"({"title":"new"})", "content"},
        {"delete_snippet", R"({"title":7})", "title"},
        {"focus_window", R"({"id":-1,"appName":"x"})", "id"},
        {"focus_window", R"({"id":4294967296,"appName":"x"})", "id"},
        {"open_target", R"({})", "path"},
        {"search_files", R"({"query":["x"]})", "query"},
        {"greet", R"({"name":null})", "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        auto result = invoke(c.command, c.args);
        ASSERT_FALSE(result) << result->dump();
        EXPECT_NE(result.error().find(c.argument), std::string::npos) << result.error();
        EXPECT_NE(result.error().find(c.command), std::string::npos) << result.error();
    }
    EXPECT_EQ(home.read(settings_file), stored);
    EXPECT_EQ(home.read(snippets_file), snippets);
}

TEST_F(host_commands_table, snippet_commands_store_list_and_delete_in_order) {
    ASSERT_EQ(invoke("save_snippet", R"({"title":"a","content":"first","tags":["x","y"]})"), Json(nullptr));
    ASSERT_EQ(invoke("save_snippet", R"({"title":"b","content":"second","tags":null})"), Json(nullptr));
    ASSERT_EQ(invoke("save_snippet", R"({"title":"a","content":"third"})"), Json(nullptr));
    EXPECT_EQ(invoke("get_snippets"), Json::parse(R"([{"title":"a","content":"first","tags":["x","y"]},
        {"title":"b","content":"second","tags":null},{"title":"a","content":"third","tags":null}])"));
    ASSERT_EQ(invoke("delete_snippet", R"({"title":"a"})"), Json(nullptr));
    EXPECT_EQ(invoke("get_snippets"), Json::parse(R"([{"title":"b","content":"second","tags":null}])"));
}

TEST_F(host_commands_table, search_files_looks_in_the_folders_of_the_stored_settings) {
    const fs::path folder = home_folder() / "search-here";
    home.write(folder / "sub" / "Report-Alpha.txt", "x");
    EXPECT_EQ(invoke("search_files", R"({"query":"alpha"})"), Json::array()) << "not in the default folders";
    ASSERT_TRUE(invoke(
        "save_settings",
        Json{{"shortcut", "Ctrl+Space"}, {"themeColor", "zinc"}, {"searchDirs", {utf8_from_path(folder)}}}.dump()));
    EXPECT_EQ(invoke("search_files", R"({"query":"alpha"})"),
              Json::array({utf8_from_path(folder / "sub" / "Report-Alpha.txt")}));
}

TEST_F(host_commands_table, clipboard_history_command_reads_the_shared_history_newest_first) {
    EXPECT_EQ(invoke("get_clipboard_history"), Json::array());
    std::string last_seen;
    record_clipboard_text(history, last_seen, "older");
    record_clipboard_text(history, last_seen, "newer");
    EXPECT_EQ(invoke("get_clipboard_history"), Json::array({"newer", "older"}));

    // Asked with the version of the entries it holds, the page gets them
    // again only once they have changed.
    auto first = invoke("get_clipboard_history", R"({"since":0})");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ((*first)["entries"], Json::array({"newer", "older"}));
    const Json held = Json{{"since", (*first)["version"]}};
    EXPECT_EQ(invoke("get_clipboard_history", held.dump()),
              (Json{{"version", (*first)["version"]}, {"entries", nullptr}}));
    record_clipboard_text(history, last_seen, "newest");
    auto changed = invoke("get_clipboard_history", held.dump());
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_EQ((*changed)["entries"], Json::array({"newest", "newer", "older"}));
    EXPECT_NE((*changed)["version"], (*first)["version"]);
    // A `since` that is no version is not given: the plain list, never a failure.
    EXPECT_EQ(invoke("get_clipboard_history", R"({"since":"0"})"), Json::array({"newest", "newer", "older"}));
}

TEST_F(host_commands_table, unknown_and_wrong_case_names_are_not_found) {
    for (const char* name : {"nope", "Greet", "GET_SETTINGS", "get-settings", "get_settings ", ""}) {
        SCOPED_TRACE(name);
        auto result = invoke(name, R"({"name":"x"})");
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().find("not found"), std::string::npos) << result.error();
    }
}

TEST_F(host_commands_table, arguments_that_are_not_an_object_fail) {
    for (const char* args : {R"("Ada")", "42", "null", R"(["Ada"])", "true"}) {
        SCOPED_TRACE(args);
        auto result = invoke("greet", args);
        ASSERT_FALSE(result) << result->dump();
        EXPECT_NE(result.error().find("greet"), std::string::npos) << result.error();
        EXPECT_NE(result.error().find("object"), std::string::npos) << result.error();
    }
}

} // namespace
} // namespace kavri
