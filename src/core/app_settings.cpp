#include "core/app_settings.h"

#include "core/data_dir.h"
#include "core/data_file.h"
#include "core/data_problems.h"
#include "core/log.h"
#include "platform/files/file_io.h"
#include "platform/files/utf8_path.h"

#include <limits>
#include <system_error>

namespace kavri {
namespace {

// A member that is absent reads as nullptr; one that is present but of the
// wrong kind (null included) makes the caller drop the whole file.
const Json* member(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> read_string(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

// Only a plain non-negative integer is taken: the reader keeps "500.0",
// "5e2" and "-0" as other kinds of number, and those are refused.
std::optional<std::uint32_t> read_u32(const Json& value) {
    if (!value.is_number_unsigned()) return std::nullopt;
    const auto number = value.get<Json::number_unsigned_t>();
    if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

} // namespace

AppSettings default_settings() {
    AppSettings settings;
    settings.shortcut = "Ctrl+Space";
    settings.theme_color = "zinc";
    settings.font_family = "sans";
    if (const auto home = home_folder()) settings.search_dirs.push_back(utf8_from_path(*home / "Desktop"));
    settings.theme_mode = "system";
    settings.show_invisibles = false;
    settings.search_debounce_ms = 500;
    return settings;
}

std::optional<AppSettings> parse_settings(std::string_view text) {
    const auto document = parse_strict_json(text);
    if (!document || !document->is_object()) return std::nullopt;
    const Json& object = *document;

    AppSettings settings;
    const Json* shortcut = member(object, "shortcut");
    const Json* theme_color = member(object, "theme_color");
    const Json* font_family = member(object, "font_family");
    const Json* search_dirs = member(object, "search_dirs");
    if (!shortcut || !theme_color || !font_family || !search_dirs) return std::nullopt;

    auto shortcut_text = read_string(*shortcut);
    auto theme_color_text = read_string(*theme_color);
    auto font_family_text = read_string(*font_family);
    auto search_dirs_list = read_string_list(*search_dirs);
    if (!shortcut_text || !theme_color_text || !font_family_text || !search_dirs_list) return std::nullopt;
    settings.shortcut = std::move(*shortcut_text);
    settings.theme_color = std::move(*theme_color_text);
    settings.font_family = std::move(*font_family_text);
    settings.search_dirs = std::move(*search_dirs_list);

    settings.theme_mode = "system";
    if (const Json* theme_mode = member(object, "theme_mode")) {
        auto text = read_string(*theme_mode);
        if (!text) return std::nullopt;
        settings.theme_mode = std::move(*text);
    }
    if (const Json* show_invisibles = member(object, "show_invisibles")) {
        if (!show_invisibles->is_boolean()) return std::nullopt;
        settings.show_invisibles = show_invisibles->get<bool>();
    }
    if (const Json* debounce = member(object, "search_debounce_ms")) {
        const auto number = read_u32(*debounce);
        if (!number) return std::nullopt;
        settings.search_debounce_ms = *number;
    }
    return settings;
}

Json settings_to_json(const AppSettings& settings) {
    Json object = Json::object();
    object["shortcut"] = settings.shortcut;
    object["theme_color"] = settings.theme_color;
    object["font_family"] = settings.font_family;
    object["search_dirs"] = Json::array();
    for (const auto& folder : settings.search_dirs) object["search_dirs"].push_back(folder);
    object["theme_mode"] = settings.theme_mode;
    object["show_invisibles"] = settings.show_invisibles;
    object["search_debounce_ms"] = settings.search_debounce_ms;
    return object;
}

// Texts in a record come from JSON or from checked environment values, so
// they are valid UTF-8; should one not be, it is written with replacement
// characters rather than not at all.
std::string settings_to_text(const AppSettings& settings) {
    return settings_to_json(settings).dump(2, ' ', false, Json::error_handler_t::replace);
}

std::expected<AppSettings, std::string> read_settings() {
    const auto path = settings_path();
    if (!path) return default_settings();
    if (auto created = create_data_folder(); !created) log_warning(created.error());
    const FileRead stored = read_data_file(*path);
    if (stored.state == ReadState::failed) return std::unexpected(stored.error);
    if (stored.state == ReadState::missing) return default_settings();
    auto settings = stored.state == ReadState::read ? parse_settings(stored.bytes) : std::nullopt;
    if (settings) return std::move(*settings);
    report_unusable_data_file(*path, unusable_reason(stored), file_version_text(*path));
    return default_settings();
}

AppSettings load_settings() {
    auto settings = read_settings();
    if (settings) return std::move(*settings);
    const auto path = settings_path();
    log_warning("cannot read " + (path ? utf8_from_path(*path) : std::string("settings.json")) + ": " +
                settings.error());
    return default_settings();
}

std::expected<AppSettings, std::string> save_settings(const SettingsUpdate& update) {
    const auto path = settings_path();
    if (!path) return std::unexpected(std::string(no_config_path_error));
    if (auto created = create_data_folder(); !created) return std::unexpected(created.error());
    auto change = begin_data_file_update(*path);
    if (!change) return std::unexpected(change.error());

    // A file that is there but unusable gives the defaults, and is kept
    // beside itself when the new one is written.
    std::optional<AppSettings> stored;
    if (change->stored.state == ReadState::read) stored = parse_settings(change->stored.bytes);
    const bool unusable = change->stored.state != ReadState::missing && !stored;
    const AppSettings old_settings = stored ? std::move(*stored) : default_settings();

    AppSettings settings;
    settings.shortcut = update.shortcut;
    settings.theme_color = update.theme_color;
    settings.font_family = update.font_family.value_or(old_settings.font_family);
    settings.search_dirs = update.search_dirs.value_or(old_settings.search_dirs);
    settings.theme_mode = update.theme_mode.value_or(old_settings.theme_mode);
    settings.show_invisibles = update.show_invisibles.value_or(old_settings.show_invisibles);
    settings.search_debounce_ms = update.search_debounce_ms.value_or(old_settings.search_debounce_ms);

    const auto text = to_pretty_text(settings_to_json(settings));
    if (!text) return std::unexpected(text.error());
    if (auto written = finish_data_file_update(*change, *text, unusable); !written)
        return std::unexpected(written.error());
    return old_settings;
}

} // namespace kavri
