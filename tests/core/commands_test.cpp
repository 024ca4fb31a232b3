/*
 * Covers the way of a call from its name and JSON arguments to an answer. dispatch and
 * dispatch_as_json_text look the name up in a table and require an object before the handler runs,
 * the arg_ functions take single values out of that object, and the decode_ functions build a
 * whole SettingsUpdate or Snippet from them. The handlers here are small lambdas that count their
 * runs or give fixed answers, so the tests can tell whether one ran. The last test joins dispatch,
 * decoding and save_settings on a scratch_home.
 */
#include "core/commands.h"

#include "scratch_home.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

namespace fs = std::filesystem;
using testing::scratch_home;
using namespace std::string_literals;

// Uses EXPECT because the ASSERT macros need a function that returns void. The fallback value lets
// the test go on, already marked as failed, without reading an empty result.
Json parsed(std::string_view text) {
    auto value = parse_strict_json(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Json());
}

// The decoded value; a decoding failure fails the test.
template <typename T>
T decoded(const std::expected<T, std::string>& result) {
    // The error is read while building the failure message, which happens only if the check fails,
    // so it is not touched when there is a value.
    EXPECT_TRUE(result) << result.error();
    return result.value_or(T{});
}

TEST(commands, dispatch_runs_only_the_exactly_named_command_with_an_object) {
    int runs = 0;
    const Command table[] = {
        {"get_settings",
         [&](const Json& args) -> CommandResult {
             ++runs;
             // Answers with the number of arguments, so the 2 expected below shows that the object
             // reached the handler.
             return Json(args.size());
         }},
    };
    EXPECT_EQ(dispatch(table, "get_settings", parsed("{\"a\":1,\"b\":2}")), Json(2));
    EXPECT_EQ(runs, 1);

    // Names are matched by case and by character, and the message repeats the name unchanged. That
    // is why "get_settings " leaves two spaces before "not found", as does the empty name.
    EXPECT_EQ(dispatch(table, "Get_settings", Json::object()),
              std::unexpected(Json("command Get_settings not found")));
    EXPECT_EQ(dispatch(table, "get_settings ", Json::object()),
              std::unexpected(Json("command get_settings  not found")));
    EXPECT_EQ(dispatch(table, "", Json::object()), std::unexpected(Json("command  not found")));
    // Each kind of JSON value here is refused before the handler is called, even an array that
    // contains an object.
    for (const char* args : {"null", "[]", "\"raw bytes\"", "42", "[{}]"}) {
        const auto answer = dispatch(table, "get_settings", parsed(args));
        ASSERT_FALSE(answer) << args;
        EXPECT_EQ(answer.error(), Json("invalid args for command `get_settings`: expected a JSON object"));
    }
    // Still 1 from the first call: none of the refused calls reached the handler.
    EXPECT_EQ(runs, 1);
}

TEST(commands, dispatch_passes_a_command_error_through) {
    const Command table[] = {
        {"open_target", [](const Json&) -> CommandResult { return std::unexpected(Json("no handler")); }},
    };
    // The handler's error arrives as it was returned, without the command name being added.
    EXPECT_EQ(dispatch(table, "open_target", Json::object()), std::unexpected(Json("no handler")));
}

// The text form is what crosses to the page: a command that keeps its answer
// ready gives that, any other is written compactly, and an unknown name or
// args that are not an object still run nothing.
TEST(commands, dispatch_as_json_text_takes_ready_text_or_writes_the_answer) {
    int runs = 0;
    int text_runs = 0;
    // The third member, where present, produces finished JSON text. get_snippets has both handlers
    // with different answers, so the result shows which one was used; the other two commands have
    // just the plain one.
    const Command table[] = {
        {"get_snippets",
         [&](const Json&) -> CommandResult {
             ++runs;
             return Json::array();
         },
         [&](const Json&) -> CommandTextResult {
             ++text_runs;
             return std::string("[\"ready\"]");
         }},
        {"search_files",
         [&](const Json&) -> CommandResult {
             // The second string is not valid UTF-8. The text form replaces the bad byte with
             // U+FFFD, the bytes EF BF BD, so that one odd file name does not cost the whole
             // answer.
             return Json::array({"/a b/\xE6\x97\xA5", "bad \xFF", 1});
         }},
        {"save_snippet", [&](const Json&) -> CommandResult { return std::unexpected(Json("disk full")); }},
    };
    EXPECT_EQ(dispatch_as_json_text(table, "get_snippets", Json::object()), "[\"ready\"]");
    EXPECT_EQ(text_runs, 1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(dispatch_as_json_text(table, "search_files", Json::object()),
              "[\"/a b/\xE6\x97\xA5\",\"bad \xEF\xBF\xBD\",1]");
    // Errors stay JSON values on this path; only successful answers are turned into text.
    EXPECT_EQ(dispatch_as_json_text(table, "save_snippet", Json::object()), std::unexpected(Json("disk full")));
    EXPECT_EQ(dispatch_as_json_text(table, "get_snippets", Json::array()),
              std::unexpected(Json("invalid args for command `get_snippets`: expected a JSON object")));
    EXPECT_EQ(dispatch_as_json_text(table, "get_snippet", Json::object()),
              std::unexpected(Json("command get_snippet not found")));
    // The counters stand where the first call left them, so the refused calls ran neither of the
    // two handlers.
    EXPECT_EQ(text_runs, 1);
    EXPECT_EQ(runs, 0);
}

TEST(commands, whole_numbers_decode_only_from_unsigned_integers_below_two_to_the_32) {
    struct example {
        const char* value;
        std::optional<std::uint32_t> expected; // nullopt: a decoding failure
    };
    // 4294967296 would become 0 if it were cut to 32 bits, and 18446744073709551616 is too large
    // even for 64. As in the settings file, the written form decides: -0, 500.0 and 5e2 are
    // refused although their values are whole.
    const example examples[] = {
        {"0", 0u},
        {"7", 7u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"500.0", std::nullopt},
        {"500.5", std::nullopt},
        {"5e2", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"\"500\"", std::nullopt},
        {"true", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const auto& e : examples) {
        // The value goes in as JSON source, without added quotes, so the parser sees spellings
        // such as 5e2 and -0 as they stand.
        const Json args = parsed("{\"id\":"s + e.value + "}");
        // Both functions follow the same rule for a value that is there and give the same message.
        // They differ in what they do with an absent key or a null.
        const auto required = arg_u32(args, "id", "focus_window");
        const auto optional = arg_optional_u32(args, "id", "focus_window");
        if (e.expected) {
            EXPECT_EQ(required, *e.expected) << e.value;
            EXPECT_EQ(decoded(optional), e.expected) << e.value;
        } else {
            const std::string error =
                "invalid args `id` for command `focus_window`: expected a whole number from 0 to 4294967295";
            EXPECT_EQ(required, std::unexpected(error)) << e.value;
            EXPECT_EQ(optional, std::unexpected(error)) << e.value;
        }
    }
}

TEST(commands, required_arguments_must_be_present_and_not_null) {
    const Json args = parsed("{\"name\":null,\"id\":null,\"n\":3}");
    // A null counts as present but of the wrong kind, so it gets the "expected" message, while an
    // absent key gets "missing required key".
    EXPECT_EQ(arg_string(args, "name", "greet"),
              std::unexpected("invalid args `name` for command `greet`: expected a string"s));
    EXPECT_EQ(arg_string(args, "missing", "greet"),
              std::unexpected("invalid args `missing` for command `greet`: missing required key"s));
    EXPECT_EQ(arg_string(args, "n", "greet"),
              std::unexpected("invalid args `n` for command `greet`: expected a string"s));
    EXPECT_EQ(arg_u32(args, "id", "focus_window"),
              std::unexpected(
                  "invalid args `id` for command `focus_window`: expected a whole number from 0 to 4294967295"s));
    EXPECT_EQ(arg_u32(Json::object(), "id", "focus_window"),
              std::unexpected("invalid args `id` for command `focus_window`: missing required key"s));
    // Keys are compared exactly, like command names.
    EXPECT_FALSE(arg_string(parsed("{\"Name\":\"x\"}"), "name", "greet"));
}

TEST(commands, optional_arguments_are_not_given_when_absent_or_null) {
    const Json args = parsed("{\"s\":null,\"b\":null,\"a\":null,\"n\":null}");
    // The same four reads run on explicit nulls and on an empty object, and both must succeed with
    // an unset optional instead of an error.
    for (const Json& given : {args, Json::object()}) {
        EXPECT_EQ(decoded(arg_optional_string(given, "s", "c")), std::optional<std::string>());
        EXPECT_EQ(decoded(arg_optional_bool(given, "b", "c")), std::optional<bool>());
        EXPECT_EQ(decoded(arg_optional_strings(given, "a", "c")), std::optional<std::vector<std::string>>());
        EXPECT_EQ(decoded(arg_optional_u32(given, "n", "c")), std::optional<std::uint32_t>());
    }
}

TEST(commands, optional_arguments_of_the_wrong_kind_fail) {
    // Nothing is converted: 0 and "true" are not booleans, and a lone string is not a list of one.
    // A single wrong element, such as the null in "mixed", refuses the whole array.
    const Json args =
        parsed("{\"s\":1,\"b\":0,\"bs\":\"true\",\"a\":\"x\",\"mixed\":[\"x\",null],\"nested\":[[\"x\"]]}");
    EXPECT_EQ(arg_optional_string(args, "s", "c"),
              std::unexpected("invalid args `s` for command `c`: expected a string"s));
    EXPECT_EQ(arg_optional_bool(args, "b", "c"),
              std::unexpected("invalid args `b` for command `c`: expected true or false"s));
    EXPECT_FALSE(arg_optional_bool(args, "bs", "c"));
    for (const char* key : {"a", "mixed", "nested"}) {
        EXPECT_EQ(arg_optional_strings(args, key, "c"),
                  std::unexpected("invalid args `"s + key + "` for command `c`: expected an array of strings"));
    }
    // false and [] are given values and must stay distinct from "not given", because a save
    // replaces stored values with them.
    const Json good = parsed("{\"b\":false,\"a\":[],\"l\":[\"x\",\"\xE6\x97\xA5\"]}");
    EXPECT_EQ(decoded(arg_optional_bool(good, "b", "c")), std::optional<bool>(false));
    EXPECT_EQ(decoded(arg_optional_strings(good, "a", "c")),
              std::optional<std::vector<std::string>>(std::vector<std::string>{}));
    EXPECT_EQ(decoded(arg_optional_strings(good, "l", "c")),
              std::optional<std::vector<std::string>>(std::vector<std::string>{"x", "\xE6\x97\xA5"}));
}

TEST(commands, save_settings_arguments_decode_in_table_order) {
    // Arguments have camelCase names, unlike the members of the settings file. An unknown one such
    // as "unused" is ignored, whatever it holds.
    const auto full = decode_save_settings_args(
        parsed("{\"shortcut\":\"Alt+K\",\"themeColor\":\"rose\",\"fontFamily\":\"mono\",\"searchDirs\":[\"/a\"],"
               "\"themeMode\":\"dark\",\"showInvisibles\":true,\"searchDebounceMs\":250,\"unused\":[1.5]}"));
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->shortcut, "Alt+K");
    EXPECT_EQ(full->theme_color, "rose");
    EXPECT_EQ(full->font_family, "mono");
    EXPECT_EQ(full->search_dirs, std::vector<std::string>{"/a"});
    EXPECT_EQ(full->theme_mode, "dark");
    // An unset optional does not equal true, so this also checks that the field was given.
    EXPECT_EQ(full->show_invisibles, true);
    EXPECT_EQ(full->search_debounce_ms, 250u);

    // Decoding looks at presence and kind, not at content, so empty strings pass for the two
    // required arguments. The null fontFamily counts as not given.
    const auto required_only =
        decode_save_settings_args(parsed("{\"shortcut\":\"\",\"themeColor\":\"\",\"fontFamily\":null}"));
    ASSERT_TRUE(required_only);
    EXPECT_FALSE(required_only->font_family || required_only->search_dirs || required_only->theme_mode ||
                 required_only->show_invisibles || required_only->search_debounce_ms);

    struct example {
        const char* args;
        const char* error;
    };
    // In the last two rows several arguments are wrong at once. With shortcut also wrong, it is
    // reported. Once it is good, themeMode is, although searchDebounceMs stands first in the text.
    const example failures[] = {
        {"{\"shortcut\":\"A\"}", "invalid args `themeColor` for command `save_settings`: missing required key"},
        {"{\"shortcut\":\"A\",\"themeColor\":null}",
         "invalid args `themeColor` for command `save_settings`: expected a string"},
        {"{\"shortcut\":\"A\",\"themeColor\":\"z\",\"searchDebounceMs\":250.5}",
         "invalid args `searchDebounceMs` for command `save_settings`: expected a whole number from 0 to "
         "4294967295"},
        {"{\"shortcut\":\"A\",\"themeColor\":\"z\",\"searchDebounceMs\":500.0}",
         "invalid args `searchDebounceMs` for command `save_settings`: expected a whole number from 0 to "
         "4294967295"},
        // The first argument in table order is the one reported.
        {"{\"searchDebounceMs\":-1,\"themeMode\":1,\"shortcut\":2,\"themeColor\":\"z\"}",
         "invalid args `shortcut` for command `save_settings`: expected a string"},
        {"{\"searchDebounceMs\":-1,\"themeMode\":1,\"shortcut\":\"A\",\"themeColor\":\"z\"}",
         "invalid args `themeMode` for command `save_settings`: expected a string"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(decode_save_settings_args(parsed(f.args)), std::unexpected(std::string(f.error)));
}

TEST(commands, save_snippet_arguments_take_absent_or_null_tags_as_none) {
    for (const char* args :
         {"{\"title\":\"t\",\"content\":\"c\"}", "{\"title\":\"t\",\"content\":\"c\",\"tags\":null}"}) {
        EXPECT_EQ(decode_save_snippet_args(parsed(args)), (Snippet{"t", "c", std::nullopt}));
    }
    // An empty list is kept as an empty list and is not turned into the unset value of the cases
    // above.
    EXPECT_EQ(decode_save_snippet_args(parsed("{\"title\":\"t\",\"content\":\"c\",\"tags\":[]}")),
              (Snippet{"t", "c", std::vector<std::string>{}}));
    // The tags are wrong too, but content is decoded before them and so gives the error.
    EXPECT_EQ(decode_save_snippet_args(parsed("{\"title\":\"t\",\"tags\":[1]}")),
              std::unexpected("invalid args `content` for command `save_snippet`: missing required key"s));
    EXPECT_EQ(decode_save_snippet_args(parsed("{\"title\":\"t\",\"content\":\"c\",\"tags\":[1]}")),
              std::unexpected("invalid args `tags` for command `save_snippet`: expected an array of strings"s));
}

// A call that fails in decoding has no effect on the stored files.
TEST(commands, a_save_that_fails_in_decoding_writes_nothing) {
    scratch_home home;
    const Command table[] = {
        {"save_settings",
         [](const Json& args) -> CommandResult {
             // All arguments are decoded before save_settings is called, so a bad last argument
             // cannot leave a partly applied save. Both kinds of failure are passed on as JSON
             // strings, and null is the answer for success.
             auto update = decode_save_settings_args(args);
             if (!update) return std::unexpected(Json(update.error()));
             auto saved = save_settings(*update);
             if (!saved) return std::unexpected(Json(saved.error()));
             return Json(nullptr);
         }},
    };
    const auto answer = dispatch(
        table, "save_settings", parsed("{\"shortcut\":\"Alt+K\",\"themeColor\":\"z\",\"searchDebounceMs\":250.5}"));
    ASSERT_FALSE(answer);
    // Has to come before the second call, which does create the file.
    EXPECT_FALSE(fs::exists(home.data_dir() / "settings.json"));
    // The same table with good arguments does write the file, so its absence above was due to the
    // refused argument and not to a handler that never saves.
    EXPECT_EQ(dispatch(table, "save_settings", parsed("{\"shortcut\":\"Alt+K\",\"themeColor\":\"z\"}")),
              Json(nullptr));
    EXPECT_TRUE(fs::exists(home.data_dir() / "settings.json"));
}

} // namespace
} // namespace kavri
