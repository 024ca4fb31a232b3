// One installed application as the Apps tab lists it, the same on every
// system, and the shared list the backend's listing publishes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

struct InstalledApp {
    std::string id;   // how the backend starts it again: a desktop id, a shortcut's path
    std::string name; // the name shown, in the user's language where there is one
    // Every other text a query may match: the untranslated name, generic
    // names, keywords, the program's file name. None equals `name`.
    std::vector<std::string> texts;
    std::string icon; // page path of its icon ("icon/<hash>.png"), empty for none

    bool operator==(const InstalledApp&) const = default;
};

/// The program an Exec line starts, as a file name without folders: its
/// first word, or the first word after a wrapper (sh -c, env, flatpak run,
/// pkexec, python, wine, ...) that names the real program. Empty when the
/// line names nothing better than the wrapper itself.
std::string program_name_from_exec(std::string_view exec);

/// `texts` without empty ones, ones equal to `name` and repeats, in order.
std::vector<std::string> distinct_texts(std::string_view name, std::vector<std::string> texts);

/// An item of the shell's list of every application (Windows' AppsFolder):
/// its application id and the name the shell shows.
struct AppsFolderItem {
    std::string app_id;
    std::string name;
};

/// The AppsFolder items to list beside the Start menu's shortcuts: packaged
/// (Store) applications, whose ids read "<package family>!<application>",
/// that no listed shortcut already starts (same id, any case), each once.
/// Desktop programs are left out: their shortcuts list them already.
std::vector<AppsFolderItem> store_apps_to_add(std::vector<AppsFolderItem> items,
                                              const std::vector<std::string>& shortcut_app_ids);

struct InstalledAppList {
    std::uint32_t version = 0; // 0: not listed yet
    std::shared_ptr<const std::vector<InstalledApp>> apps;
};

/// The list the backend published last; any thread.
InstalledAppList installed_apps();

/// Replaces the list and moves its version on; any thread.
void publish_installed_apps(std::vector<InstalledApp> apps);

} // namespace kavri
