// The per-user data directory ".kavri" and the two data files in it.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kavri {

/// HOME when set, valid Unicode and a path from the root, else USERPROFILE
/// under the same rule.
std::optional<std::filesystem::path> home_folder();

/// The home folder joined with ".kavri"; nullopt when the home folder is
/// undetermined. Nothing is created.
std::optional<std::filesystem::path> data_folder();

/// The data files' paths in the data folder. Nothing is created.
std::optional<std::filesystem::path> settings_path(); // ".kavri/settings.json"
std::optional<std::filesystem::path> snippets_path(); // ".kavri/snippets.json"

/// Creates the data folder, with any missing parents, when it is not there;
/// every use of a data file does this first, reads included. New folders are
/// the owner's alone (the files hold private texts). An existing data folder
/// that is a link or belongs to another user is refused; one open to others
/// is tightened to 0700, with one log line. The error names the folder.
std::expected<void, std::string> create_data_folder();

inline constexpr const char* no_config_path_error = "Failed to get config path";

} // namespace kavri
