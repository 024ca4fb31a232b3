#include "core/data_dir.h"

#include "core/log.h"
#include "core/unicode_text.h"
#include "platform/files/environment.h"
#include "platform/files/file_io.h"
#include "platform/files/utf8_path.h"

#include <string_view>
#include <system_error>

namespace kavri {
namespace {

// An empty or relative value is treated as unset: it would put the data
// directory in whatever folder the program happens to be started from. (A
// path from the root is enough: on Windows a path like \Users\me names a folder of
// the current drive, the one the system itself lives on.)
std::optional<std::filesystem::path> usable_folder_variable(const char* name) {
    const auto value = environment_variable(name);
    if (!value || value->empty()) return std::nullopt;
    if (!is_valid_utf8(*value)) return std::nullopt;
    auto folder = path_from_utf8(*value);
    if (!folder.has_root_directory()) return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> data_file(const char* name) {
    auto folder = data_folder();
    if (!folder) return std::nullopt;
    return *folder / name;
}

} // namespace

std::optional<std::filesystem::path> home_folder() {
    if (auto home = usable_folder_variable("HOME")) return home;
    return usable_folder_variable("USERPROFILE");
}

std::optional<std::filesystem::path> data_folder() {
    auto home = home_folder();
    if (!home) return std::nullopt;
    return *home / ".kavri";
}

std::optional<std::filesystem::path> settings_path() { return data_file("settings.json"); }

std::optional<std::filesystem::path> snippets_path() { return data_file("snippets.json"); }

std::expected<void, std::string> create_data_folder() {
    const auto folder = data_folder();
    if (!folder) return std::unexpected(std::string(no_config_path_error));
    auto created = create_private_folders(*folder);
    if (!created) return std::unexpected("Failed to create the data folder: " + created.error());
    // Another user who can change the folder, or the link to it, can change
    // the snippets that this user pastes.
    auto made_private = make_folder_private(*folder);
    if (!made_private) return std::unexpected("The data folder cannot be used: " + made_private.error());
    if (*made_private)
        log_info("the data folder " + utf8_from_path(*folder) +
                 " was open to others; it is now the owner's alone (0700)");
    return {};
}

} // namespace kavri
