// The per-user data directory ".kavri" and the two data files in it.
#pragma once

#include <filesystem>
#include <optional>

namespace kavri {

/// HOME when set and valid Unicode, else USERPROFILE under the same rule.
std::optional<std::filesystem::path> home_folder();

/// The data directory joined with the file name; creates the directory (and
/// missing parents) when it does not exist, ignoring a failure to create it.
/// nullopt when the home folder is undetermined.
std::optional<std::filesystem::path> data_file_path(const char* file_name);

std::optional<std::filesystem::path> settings_path(); // ".kavri/settings.json"
std::optional<std::filesystem::path> snippets_path(); // ".kavri/snippets.json"

inline constexpr const char* no_config_path_error = "Failed to get config path";

} // namespace kavri
