// Any JSON as the arguments of a few commands built from the decoders, and
// any other bytes as a command name. Checks that a call fails exactly when
// an argument is not of its kind, and that every failure is a JSON string.
#include "core/commands.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

using kavri::Command;
using kavri::CommandResult;
using kavri::Json;

// Turns the text error of a decoder, whatever its value type, into the JSON string a command fails
// with. Call it only on a result that holds an error, as the handlers do after their test.
template <typename T>
std::unexpected<Json> failure(const std::expected<T, std::string>& result) {
    return std::unexpected(Json(result.error()));
}

// The inverse of the decoder for save_settings. An optional field is written only when it is set,
// so that an absent argument stays absent on the second decoding instead of becoming null or a
// default.
Json settings_args(const kavri::SettingsUpdate& update) {
    Json args = {{"shortcut", update.shortcut}, {"themeColor", update.theme_color}};
    if (update.font_family) args["fontFamily"] = *update.font_family;
    if (update.search_dirs) args["searchDirs"] = *update.search_dirs;
    if (update.theme_mode) args["themeMode"] = *update.theme_mode;
    if (update.show_invisibles) args["showInvisibles"] = *update.show_invisibles;
    if (update.search_debounce_ms) args["searchDebounceMs"] = *update.search_debounce_ms;
    return args;
}

// Must cover the same fields as settings_args. A field left out here could change in the round
// trip without stopping the run.
bool same_update(const kavri::SettingsUpdate& a, const kavri::SettingsUpdate& b) {
    return a.shortcut == b.shortcut && a.theme_color == b.theme_color && a.font_family == b.font_family &&
           a.search_dirs == b.search_dirs && a.theme_mode == b.theme_mode &&
           a.show_invisibles == b.show_invisibles && a.search_debounce_ms == b.search_debounce_ms;
}

// Each handler stops at the first bad argument. The name in the entry has to match the one its
// decoder puts in the error, because the fuzz target looks for it there between backticks.
const std::array<Command, 4> table = {{
    {"greet",
     [](const Json& args) -> CommandResult {
         const auto name = kavri::arg_string(args, "name", "greet");
         if (!name) return failure(name);
         return Json("Hello, " + *name + "!");
     }},
    {"focus_window",
     [](const Json& args) -> CommandResult {
         // The id is decoded before appName, so when both are bad the error is about the id.
         const auto id = kavri::arg_u32(args, "id", "focus_window");
         if (!id) return failure(id);
         const auto app_name = kavri::arg_string(args, "appName", "focus_window");
         if (!app_name) return failure(app_name);
         return Json(nullptr);
     }},
    {"save_settings",
     [](const Json& args) -> CommandResult {
         const auto update = kavri::decode_save_settings_args(args);
         if (!update) return failure(update);
         // What was decoded, sent again, decodes to the same thing.
         const auto again = kavri::decode_save_settings_args(settings_args(*update));
         if (!again || !same_update(*again, *update)) __builtin_trap();
         return Json(nullptr);
     }},
    {"save_snippet",
     [](const Json& args) -> CommandResult {
         const auto snippet = kavri::decode_save_snippet_args(args);
         if (!snippet) return failure(snippet);
         return kavri::snippets_to_json({*snippet});
     }},
}};

bool is_string_of(const Json& value) { return value.is_string(); }

// The rule for focus_window, written out plainly.
bool focus_window_args_are_good(const Json& args) {
    const auto id = args.find("id");
    const auto app_name = args.find("appName");
    // The value is read as 64 bits before the comparison, since a narrower read would cut off the
    // high bits: 4294967295 passes and 4294967296 does not. A negative number or one with a
    // fraction, such as -1 or 1.0, is not unsigned and fails earlier. Both end checks come before
    // their iterators are used.
    return id != args.end() && id->is_number_unsigned() &&
           id->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max() && app_name != args.end() &&
           app_name->is_string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto args = kavri::parse_strict_json(text);
    if (!args) {
        // Not JSON: the bytes name a command, called with no arguments.
        const auto answer = kavri::dispatch(table, text, Json::object());
        // Bytes such as greet are not JSON but do name a command; its outcome with empty arguments
        // is not judged here. For a name outside the table the exact error text is required.
        bool known = false;
        for (const auto& command : table) known = known || command.name == text;
        if (!known && (answer || answer.error() != Json("command " + std::string(text) + " not found")))
            __builtin_trap();
        return 0;
    }

    // The same arguments go to every command, so one input tries all the decoders, including those
    // it was not shaped for.
    for (const auto& command : table) {
        const auto answer = kavri::dispatch(table, command.name, *args);
        if (!answer) {
            // This has to come before get_ref, which throws when the value is not a string.
            if (!is_string_of(answer.error())) __builtin_trap();
            const auto& error = answer.error().get_ref<const std::string&>();
            // Valid JSON need not be an object: for [1] there is no argument to name, so the
            // message opens with "invalid args for", while a bad or absent member of an object is
            // named right after the backtick.
            const std::string_view expected_start = args->is_object() ? "invalid args `" : "invalid args for";
            if (!error.starts_with(expected_start)) __builtin_trap();
            if (error.find("command `" + std::string(command.name) + "`") == std::string::npos) __builtin_trap();
        } else if (!args->is_object()) {
            // Each command needs at least one named argument, so none may succeed on an array, a
            // number or null.
            __builtin_trap();
        }
        if (command.name == "focus_window" && args->is_object() &&
            answer.has_value() != focus_window_args_are_good(*args))
            __builtin_trap();
    }
    return 0;
}
