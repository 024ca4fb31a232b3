#include "core/commands.h"

#include <algorithm>
#include <limits>

namespace kavri {
namespace {

std::string invalid_arg(std::string_view key, std::string_view command, std::string_view problem) {
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += problem;
    return text;
}

// nullptr when the key is absent; args is always an object once dispatched.
const Json* find_arg(const Json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    const auto found = args.find(std::string(key));
    return found == args.end() ? nullptr : &*found;
}

bool is_given(const Json* value) { return value != nullptr && !value->is_null(); }

constexpr std::string_view expected_string = "expected a string";
constexpr std::string_view expected_u32 = "expected a whole number from 0 to 4294967295";
constexpr std::string_view expected_bool = "expected true or false";
constexpr std::string_view expected_strings = "expected an array of strings";

std::expected<std::string, std::string> decode_string(const Json& value, std::string_view key,
                                                      std::string_view command) {
    if (!value.is_string()) return std::unexpected(invalid_arg(key, command, expected_string));
    return value.get<std::string>();
}

// The reader keeps the kind of each number: a fraction or an exponent (even
// 500.0) is a float and a minus sign makes a signed integer, so only the
// unsigned kind can hold an acceptable value.
std::expected<std::uint32_t, std::string> decode_u32(const Json& value, std::string_view key,
                                                     std::string_view command) {
    if (!value.is_number_unsigned() ||
        value.get<Json::number_unsigned_t>() > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(invalid_arg(key, command, expected_u32));
    return static_cast<std::uint32_t>(value.get<Json::number_unsigned_t>());
}

} // namespace

CommandResult dispatch(std::span<const Command> table, std::string_view name, const Json& args) {
    const auto command =
        std::find_if(table.begin(), table.end(), [&](const Command& entry) { return entry.name == name; });
    if (command == table.end()) return std::unexpected(Json("command " + std::string(name) + " not found"));
    if (!args.is_object())
        return std::unexpected(
            Json("invalid args for command `" + std::string(name) + "`: expected a JSON object"));
    return command->run(args);
}

CommandTextResult dispatch_as_json_text(std::span<const Command> table, std::string_view name, const Json& args) {
    const auto command =
        std::find_if(table.begin(), table.end(), [&](const Command& entry) { return entry.name == name; });
    if (command != table.end() && command->run_as_json_text && args.is_object())
        return command->run_as_json_text(args);
    auto result = dispatch(table, name, args);
    if (!result) return std::unexpected(std::move(result.error()));
    return to_compact_text(*result);
}

std::expected<std::string, std::string> arg_string(const Json& args, std::string_view key,
                                                   std::string_view command) {
    const Json* value = find_arg(args, key);
    if (value == nullptr) return std::unexpected(invalid_arg(key, command, "missing required key"));
    return decode_string(*value, key, command);
}

std::expected<std::optional<std::string>, std::string> arg_optional_string(const Json& args, std::string_view key,
                                                                           std::string_view command) {
    const Json* value = find_arg(args, key);
    if (!is_given(value)) return std::nullopt;
    return decode_string(*value, key, command);
}

std::expected<std::uint32_t, std::string> arg_u32(const Json& args, std::string_view key,
                                                  std::string_view command) {
    const Json* value = find_arg(args, key);
    if (value == nullptr) return std::unexpected(invalid_arg(key, command, "missing required key"));
    return decode_u32(*value, key, command);
}

std::expected<std::optional<std::uint32_t>, std::string> arg_optional_u32(const Json& args, std::string_view key,
                                                                          std::string_view command) {
    const Json* value = find_arg(args, key);
    if (!is_given(value)) return std::nullopt;
    return decode_u32(*value, key, command);
}

std::expected<std::optional<bool>, std::string> arg_optional_bool(const Json& args, std::string_view key,
                                                                  std::string_view command) {
    const Json* value = find_arg(args, key);
    if (!is_given(value)) return std::nullopt;
    if (!value->is_boolean()) return std::unexpected(invalid_arg(key, command, expected_bool));
    return value->get<bool>();
}

std::expected<std::optional<std::vector<std::string>>, std::string>
arg_optional_strings(const Json& args, std::string_view key, std::string_view command) {
    const Json* value = find_arg(args, key);
    if (!is_given(value)) return std::nullopt;
    if (!value->is_array()) return std::unexpected(invalid_arg(key, command, expected_strings));
    std::vector<std::string> items;
    items.reserve(value->size());
    for (const Json& item : *value) {
        if (!item.is_string()) return std::unexpected(invalid_arg(key, command, expected_strings));
        items.push_back(item.get<std::string>());
    }
    return items;
}

std::expected<SettingsUpdate, std::string> decode_save_settings_args(const Json& args) {
    constexpr std::string_view command = "save_settings";
    SettingsUpdate update;
    auto shortcut = arg_string(args, "shortcut", command);
    if (!shortcut) return std::unexpected(shortcut.error());
    update.shortcut = std::move(*shortcut);
    auto theme_color = arg_string(args, "themeColor", command);
    if (!theme_color) return std::unexpected(theme_color.error());
    update.theme_color = std::move(*theme_color);
    auto font_family = arg_optional_string(args, "fontFamily", command);
    if (!font_family) return std::unexpected(font_family.error());
    update.font_family = std::move(*font_family);
    auto search_dirs = arg_optional_strings(args, "searchDirs", command);
    if (!search_dirs) return std::unexpected(search_dirs.error());
    update.search_dirs = std::move(*search_dirs);
    auto theme_mode = arg_optional_string(args, "themeMode", command);
    if (!theme_mode) return std::unexpected(theme_mode.error());
    update.theme_mode = std::move(*theme_mode);
    auto show_invisibles = arg_optional_bool(args, "showInvisibles", command);
    if (!show_invisibles) return std::unexpected(show_invisibles.error());
    update.show_invisibles = *show_invisibles;
    auto debounce = arg_optional_u32(args, "searchDebounceMs", command);
    if (!debounce) return std::unexpected(debounce.error());
    update.search_debounce_ms = *debounce;
    return update;
}

std::expected<Snippet, std::string> decode_save_snippet_args(const Json& args) {
    constexpr std::string_view command = "save_snippet";
    auto title = arg_string(args, "title", command);
    if (!title) return std::unexpected(title.error());
    auto content = arg_string(args, "content", command);
    if (!content) return std::unexpected(content.error());
    auto tags = arg_optional_strings(args, "tags", command);
    if (!tags) return std::unexpected(tags.error());
    return Snippet{std::move(*title), std::move(*content), std::move(*tags)};
}

} // namespace kavri
