// The settings record, its file form and the settings store.
#pragma once

#include "core/json_text.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

struct AppSettings {
    std::string shortcut;
    std::string theme_color;
    std::string font_family;
    std::vector<std::string> search_dirs;
    std::string theme_mode;
    bool show_invisibles = false;
    std::uint32_t search_debounce_ms = 500;

    bool operator==(const AppSettings&) const = default;
};

/// The defaults, built anew: search_dirs follows the environment of the moment.
AppSettings default_settings();

/// nullopt when the text is not a usable settings file.
std::optional<AppSettings> parse_settings(std::string_view text);

/// Members in field order; compact for command results, pretty for the file.
Json settings_to_json(const AppSettings& settings);
std::string settings_to_text(const AppSettings& settings);

/// The stored settings; the defaults when there is no file or it cannot be
/// used. Fails with the system's text when the file is there but could not
/// be read: what it holds is then unknown, and the defaults must not pass for
/// it (a settings dialog filled with them would store them all).
std::expected<AppSettings, std::string> read_settings();

/// read_settings for callers that go on either way: a failed read is logged
/// and gives the defaults.
AppSettings load_settings();

/// What save_settings was given: unset optionals keep the stored value.
struct SettingsUpdate {
    std::string shortcut;
    std::string theme_color;
    std::optional<std::string> font_family;
    std::optional<std::vector<std::string>> search_dirs;
    std::optional<std::string> theme_mode;
    std::optional<bool> show_invisibles;
    std::optional<std::uint32_t> search_debounce_ms;
};

/// Writes the merged record. On success returns the settings as they were
/// stored before (the caller re-registers the hotkey from old to new).
std::expected<AppSettings, std::string> save_settings(const SettingsUpdate& update);

} // namespace kavri
