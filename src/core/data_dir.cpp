#include "data_dir.h"

#include "unicode_text.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace kavri {
namespace {

// An empty value is treated as unset: it would put the data directory in
// whatever folder the program happens to be started from.
std::optional<std::filesystem::path> usable_folder_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    if (!is_valid_utf8(value)) return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace

std::optional<std::filesystem::path> home_folder() {
    if (auto home = usable_folder_variable("HOME")) return home;
    return usable_folder_variable("USERPROFILE");
}

std::optional<std::filesystem::path> data_file_path(const char* file_name) {
    const auto home = home_folder();
    if (!home) return std::nullopt;
    const std::filesystem::path folder = *home / ".kavri";
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (error || !std::filesystem::exists(status)) {
        // A folder that cannot be made shows up later, as a failed read or write.
        std::filesystem::create_directories(folder, error);
    }
    return folder / file_name;
}

std::optional<std::filesystem::path> settings_path() { return data_file_path("settings.json"); }

std::optional<std::filesystem::path> snippets_path() { return data_file_path("snippets.json"); }

} // namespace kavri
