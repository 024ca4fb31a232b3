#include "app/host_commands.h"

#include "app/launcher_actions.h"
#include "core/app_settings.h"
#include "core/file_search.h"
#include "core/launch_history.h"
#include "core/log.h"
#include "core/snippets.h"
#include "core/unicode_text.h"
#include "platform/event_loop.h"
#include "platform/file_icons.h"
#include "platform/installed_apps.h"
#include "platform/opener.h"
#include "platform/window_list.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kavri {
namespace {

CommandResult failed(std::string text) { return std::unexpected(Json(std::move(text))); }

CommandResult greet(const Json& args) {
    auto name = arg_string(args, "name", "greet");
    if (!name) return failed(name.error());
    return Json("Hello, " + *name + ", and welcome from the kavri host!");
}

CommandResult search_files_command(const Json& args) {
    auto query = arg_string(args, "query", "search_files");
    if (!query) return failed(query.error());
    // A blank query answers at once: not even the settings file is read.
    if (is_blank(*query)) return Json(Json::array());
    return Json(search_files(*query, load_settings().search_dirs));
}

// Asked on every keystroke in the Snippets tab: the store keeps the answer.
// Asked with the `since` version of the list it holds, as for the
// clipboard, the page gets {"version", "snippets"}, the snippets null while
// they are still those; any other caller gets the plain list. A `since`
// that is no version counts as not given.
std::optional<std::uint32_t> snippets_since(const Json& args) {
    const auto since = arg_optional_u32(args, "since", "get_snippets");
    return since ? *since : std::nullopt;
}

CommandTextResult get_snippets_as_json_text(const Json& args) {
    if (const auto since = snippets_since(args)) return snippets_json_text_since(*since);
    return snippets_json_text();
}

CommandResult get_snippets(const Json& args) {
    if (const auto since = snippets_since(args)) return Json::parse(snippets_json_text_since(*since));
    return snippets_to_json(load_snippets());
}

// The tray menu lists the snippets, so it follows every successful change;
// a tray that cannot be rebuilt does not fail the change. The menu belongs
// to the toolkit, and the change may have been made on a worker thread.
void follow_snippet_change() { rebuild_tray_soon(); }

CommandResult save_snippet_command(const Json& args) {
    auto snippet = decode_save_snippet_args(args);
    if (!snippet) return failed(snippet.error());
    if (auto saved = save_snippet(std::move(*snippet)); !saved) return failed(saved.error());
    follow_snippet_change();
    return Json(nullptr);
}

CommandResult delete_snippet_command(const Json& args) {
    auto title = arg_string(args, "title", "delete_snippet");
    if (!title) return failed(title.error());
    if (auto deleted = delete_snippet(*title); !deleted) return failed(deleted.error());
    follow_snippet_change();
    return Json(nullptr);
}

// A file that could not be read is not answered with the defaults: the page
// would show them as the stored settings, and its next save would store them.
CommandResult get_settings(const Json&) {
    auto settings = read_settings();
    if (!settings) return failed(settings.error());
    return settings_to_json(*settings);
}

// The hotkey moves to the new shortcut only once the new file is written,
// and on the main thread, where the hotkey service lives.
CommandResult save_settings_command(const Json& args) {
    auto update = decode_save_settings_args(args);
    if (!update) return failed(update.error());
    auto previous = save_settings(*update);
    if (!previous) return failed(previous.error());
    platform::run_on_main_thread([old_shortcut = previous->shortcut, new_shortcut = update->shortcut] {
        reregister_hotkey(old_shortcut, new_shortcut);
    });
    return Json(nullptr);
}

CommandResult focus_window(const Json& args) {
    auto id = arg_u32(args, "id", "focus_window");
    if (!id) return failed(id.error());
    auto app_name = arg_string(args, "appName", "focus_window");
    if (!app_name) return failed(app_name.error());
    platform::activate_window(*id, *app_name);
    return Json(nullptr);
}

CommandResult open_target(const Json& args) {
    auto path = arg_string(args, "path", "open_target");
    if (!path) return failed(path.error());
    if (auto opened = platform::open_with_default_handler(*path); !opened) return failed(opened.error());
    return Json(nullptr);
}

Json open_windows_to_json(const std::vector<OpenWindowInfo>& windows) {
    Json list = Json::array();
    for (const OpenWindowInfo& window : windows)
        list.push_back(Json{{"id", window.id},
                            {"title", window.title},
                            {"app_name", window.app_name},
                            {"icon", window.icon.empty() ? Json(nullptr) : Json(window.icon)}});
    return list;
}

// Asked on every keystroke in the Clipboard tab, where the texts can add up
// to megabytes. Asked with the `since` version of the entries it holds, the
// page gets {"version", "entries"}, the entries null while they are still
// the ones of that version. Any other caller gets the plain list, as it
// always did: the command never fails, so a `since` that is no version
// counts as not given.
CommandResult get_clipboard_history(const ClipboardHistory& history, const Json& args) {
    const auto since = arg_optional_u32(args, "since", "get_clipboard_history");
    const std::optional<std::uint32_t> known = since ? *since : std::nullopt;
    if (!known) return Json(clipboard_history_snapshot(history));
    auto answer = clipboard_history_since(history, *known);
    return Json{{"version", answer.version},
                {"entries", answer.entries ? Json(std::move(*answer.entries)) : Json(nullptr)}};
}

// A desktop that cannot be asked has no windows to offer.
CommandResult app_get_open_windows(const Json&) {
    auto windows = platform::list_open_windows();
    if (!windows) {
        log_warning("the open windows cannot be listed: " + windows.error());
        return open_windows_to_json({});
    }
    return open_windows_to_json(*windows);
}

Json installed_apps_to_json(const std::vector<InstalledApp>& apps) {
    Json list = Json::array();
    for (const InstalledApp& app : apps)
        list.push_back(Json{{"id", app.id},
                            {"name", app.name},
                            {"texts", app.texts},
                            {"icon", app.icon.empty() ? Json(nullptr) : Json(app.icon)}});
    return list;
}

std::int64_t seconds_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The learned order for a query: {id: score} of the applications started
// after queries of the same first letters, the others left out. It rides on
// the answer the Apps tab asks for on every key anyway, so the order costs
// no round trip of its own, and the first letters are folded here, by the
// same folding the history was learned with.
Json launch_ranks(std::string_view query) {
    Json ranks = Json::object();
    const auto path = launch_history_path();
    if (!path) return ranks;
    for (auto& [app, score] : launch_scores(*held_launch_history(*path), query, seconds_now())) ranks[app] = score;
    return ranks;
}

// Asked on every keystroke in the Apps tab, and a thousand applications are
// some hundred kilobytes: as with the clipboard, a caller that names the
// version it holds gets {"version", "apps"}, the apps null while they are
// still those. Without `since` the answer is the same with the apps always
// given. Asked with the `query` typed, the answer carries its "ranks" too.
CommandResult app_get_installed_apps(const Json& args) {
    const auto since = arg_optional_u32(args, "since", "app_get_installed_apps");
    const std::optional<std::string> query =
        arg_optional_string(args, "query", "app_get_installed_apps").value_or(std::nullopt);
    const InstalledAppList list = installed_apps();
    // A `since` that is no version counts as not given: the command never fails.
    const bool unchanged = since && *since == list.version;
    Json answer{{"version", list.version},
                {"apps", unchanged ? Json(nullptr) : installed_apps_to_json(*list.apps)}};
    if (query) answer["ranks"] = launch_ranks(*query);
    return answer;
}

// A start is learned for the query it was made from. The application has
// started by then, so a history that cannot be written is only logged.
CommandResult launch_app(const Json& args) {
    auto id = arg_string(args, "id", "launch_app");
    if (!id) return failed(id.error());
    auto query_arg = arg_optional_string(args, "query", "launch_app");
    if (!query_arg) return failed(query_arg.error());
    const std::optional<std::string> query = *query_arg;
    if (auto launched = platform::launch_installed_app(*id); !launched) return failed(launched.error());
    const auto path = launch_history_path();
    if (path && query) {
        if (auto recorded = record_launch(*path, *query, *id, seconds_now()); !recorded)
            log_warning("the start of " + *id + " is not learned: " + recorded.error());
    }
    return Json(nullptr);
}

// The Files tab asks once per answer of search_files, with its paths: the
// icon of each (its path on the page, or null), in the same order.
CommandResult get_file_icons(const Json& args) {
    auto paths = arg_optional_strings(args, "paths", "get_file_icons");
    if (!paths) return failed(paths.error());
    Json icons = Json::array();
    for (const std::string& path : paths->value_or(std::vector<std::string>{})) {
        const std::size_t slash = path.find_last_of("/\\");
        const std::string icon =
            platform::file_type_icon(slash == std::string::npos ? path : path.substr(slash + 1));
        icons.push_back(icon.empty() ? Json(nullptr) : Json(icon));
    }
    return icons;
}

// The tab the tray asked the launcher to show, asked by the page when it is
// shown: null when none was asked for since.
CommandResult take_requested_tab_command(const Json&) {
    std::string tab = take_requested_tab();
    return tab.empty() ? Json(nullptr) : Json(std::move(tab));
}

// Opening a target stays on the main thread when the backend's opener needs
// the display there; else it has a queue of its own, as it may wait for a
// slow handler to start.
CommandPlace open_target_place() {
    return platform::opener_needs_main_thread() ? CommandPlace::main_thread : CommandPlace::open_queue;
}

} // namespace

// Commands run on the data queue unless they say otherwise. The window list
// and focusing talk to the display: those stay on the main thread.

std::vector<Command> host_commands(ClipboardHistory& history) {
    return {
        {"greet", greet},
        {.name = "search_files", .run = search_files_command, .place = CommandPlace::search_queue},
        {"get_snippets", get_snippets, get_snippets_as_json_text},
        {"save_snippet", save_snippet_command},
        {"delete_snippet", delete_snippet_command},
        {"get_settings", get_settings},
        {"save_settings", save_settings_command},
        {.name = "focus_window", .run = focus_window, .place = CommandPlace::main_thread},
        {.name = "open_target", .run = open_target, .place = open_target_place()},
        {"get_clipboard_history", [&history](const Json& args) { return get_clipboard_history(history, args); }},
        {.name = "app_get_open_windows", .run = app_get_open_windows, .place = CommandPlace::main_thread},
        {"app_get_installed_apps", app_get_installed_apps},
        {"launch_app", launch_app},
        {"get_file_icons", get_file_icons},
        {.name = "take_requested_tab", .run = take_requested_tab_command, .place = CommandPlace::main_thread},
    };
}

} // namespace kavri
