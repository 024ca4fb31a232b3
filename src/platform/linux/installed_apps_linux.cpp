// Installed applications from the desktop entries GIO knows, listed on a
// worker thread and listed again a little after GIO says they changed.
#include "platform/installed_apps.h"

#include "core/log.h"
#include "platform/event_loop.h"
#include "platform/linux/launch_context_linux.h"
#include "platform/linux/malloc_heap_linux.h"
#include "platform/linux/owned_handles_linux.h"
#include "platform/linux/row_icons_linux.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavri::platform {
namespace {

// A package install or removal touches many files in a burst: the list is
// made again once they have been quiet for this long.
constexpr guint settle_ms = 1000;

struct Listing {
    bool running = false;
    bool again = false; // changed while a listing ran
    guint settle_timer = 0;
    GAppInfoMonitor* monitor = nullptr;
    gulong changed_handler = 0;
    std::thread thread; // the last listing's, joined before the next

    Listing() = default;
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    // Never stopped (an exit before the shutdowns): the thread ends with the
    // process, as a running std::thread may not be destroyed.
    ~Listing() {
        if (thread.joinable()) thread.detach();
    }
};

// Main thread only.
Listing& listing() {
    static Listing state;
    return state;
}

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

std::string owned_text(char* text) {
    const GCharOwned owned(text);
    return text_or_empty(owned.get());
}

// A ";"-separated list of the entry's, as Keywords= holds.
void add_list(std::vector<std::string>& into, char* joined) {
    const GCharOwned owned(joined);
    if (owned == nullptr) return;
    std::string_view rest = owned.get();
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        into.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
}

bool has_key(GDesktopAppInfo* info, const char* key) { return g_desktop_app_info_has_key(info, key) != FALSE; }

// GIO keeps entries without a name (as "Unnamed") and without a program to
// start; neither is anything a user could pick.
bool can_be_listed(GDesktopAppInfo* info) {
    return has_key(info, "Name") &&
           (has_key(info, "Exec") || g_desktop_app_info_get_boolean(info, "DBusActivatable") != FALSE);
}

InstalledApp read_app(GDesktopAppInfo* info) {
    InstalledApp app;
    app.id = text_or_empty(g_app_info_get_id(G_APP_INFO(info)));
    app.name = text_or_empty(g_app_info_get_name(G_APP_INFO(info)));
    std::vector<std::string> texts;
    texts.push_back(owned_text(g_desktop_app_info_get_string(info, "Name")));
    texts.push_back(text_or_empty(g_desktop_app_info_get_generic_name(info)));
    texts.push_back(owned_text(g_desktop_app_info_get_string(info, "GenericName")));
    if (const char* const* keywords = g_desktop_app_info_get_keywords(info))
        for (const char* const* keyword = keywords; *keyword != nullptr; ++keyword) texts.emplace_back(*keyword);
    add_list(texts, g_desktop_app_info_get_string(info, "Keywords"));
    texts.push_back(program_name_from_exec(owned_text(g_desktop_app_info_get_string(info, "Exec"))));
    app.texts = distinct_texts(app.name, std::move(texts));
    if (GIcon* icon = g_app_info_get_icon(G_APP_INFO(info))) {
        const GCharOwned text(g_icon_to_string(icon));
        if (text) app.icon = theme_icon_path(text.get());
    }
    return app;
}

// Worker thread. GIO's list leaves out Hidden entries and those whose
// TryExec program is missing; should_show leaves out NoDisplay ones and
// those meant only for other desktops.
std::vector<InstalledApp> list_apps() {
    GList* all = g_app_info_get_all();
    std::vector<std::pair<std::string, InstalledApp>> keyed;
    // A window without pixels of its own shows its application's icon.
    std::unordered_map<std::string, std::string> class_icons;
    for (GList* item = all; item != nullptr; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        if (!G_IS_DESKTOP_APP_INFO(info) || !g_app_info_should_show(info) ||
            !can_be_listed(G_DESKTOP_APP_INFO(info)))
            continue;
        InstalledApp app = read_app(G_DESKTOP_APP_INFO(info));
        if (app.id.empty() || app.name.empty()) continue;
        if (!app.icon.empty()) {
            const char* wm_class = g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(info));
            std::string window_class = wm_class != nullptr ? wm_class : app.id.substr(0, app.id.rfind(".desktop"));
            std::ranges::transform(window_class, window_class.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            class_icons.try_emplace(std::move(window_class), app.icon);
        }
        keyed.emplace_back(owned_text(g_utf8_collate_key(app.name.c_str(), -1)), std::move(app));
    }
    g_list_free_full(all, g_object_unref);
    set_window_class_icons(std::move(class_icons));
    // In the user's alphabetical order, so the list reads the same every time.
    std::ranges::sort(keyed, {}, [](const auto& entry) { return std::string_view(entry.first); });
    std::vector<InstalledApp> apps;
    apps.reserve(keyed.size());
    for (auto& entry : keyed) apps.push_back(std::move(entry.second));
    return apps;
}

void list_in_background() {
    Listing& state = listing();
    if (state.running) {
        state.again = true;
        return;
    }
    state.running = true;
    // Done with but for its last step, which posted what runs here.
    if (state.thread.joinable()) state.thread.join();
    state.thread = std::thread([] {
        publish_installed_apps(list_apps());
        // What GIO allocated to read every desktop file is freed by now,
        // scattered through the arena, where it would stay resident.
        trim_heap("listing the installed applications");
        run_on_main_thread([] {
            Listing& done = listing();
            done.running = false;
            if (std::exchange(done.again, false)) list_in_background();
        });
    });
}

void on_apps_changed(GAppInfoMonitor*, gpointer) {
    Listing& state = listing();
    if (state.settle_timer != 0) g_source_remove(state.settle_timer);
    state.settle_timer = g_timeout_add(
        settle_ms,
        [](gpointer) -> gboolean {
            listing().settle_timer = 0;
            list_in_background();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

} // namespace

void start_installed_apps_listing() {
    Listing& state = listing();
    if (state.monitor != nullptr) return;
    // The monitor reports to the main loop of the thread that asks for it.
    state.monitor = g_app_info_monitor_get();
    state.changed_handler = g_signal_connect(state.monitor, "changed", G_CALLBACK(on_apps_changed), nullptr);
    list_in_background();
}

// A listing already on its thread is waited for: it reads the environment,
// which a desktop opened again after the shutdown changes, and it must not
// outlive the program's end.
void stop_installed_apps_listing() {
    Listing& state = listing();
    if (state.thread.joinable()) state.thread.join();
    if (state.monitor == nullptr) return;
    g_signal_handler_disconnect(state.monitor, state.changed_handler);
    g_object_unref(state.monitor);
    if (state.settle_timer != 0) g_source_remove(state.settle_timer);
    state.monitor = nullptr;
    state.changed_handler = 0;
    state.settle_timer = 0;
    state.again = false;
}

namespace {

std::expected<void, std::string> launch_on_main_thread(const std::string& wanted) {
    const auto list = installed_apps();
    if (std::ranges::none_of(*list.apps, [&](const InstalledApp& app) { return app.id == wanted; }))
        return std::unexpected("no such application: " + wanted);
    // The entry is read again: it may have changed since it was listed.
    // GIO starts the program through a helper of its own, so a program
    // that cannot run once started is not noticed here; a program gone
    // since the list was made is.
    const GObjectOwned<GDesktopAppInfo> info(g_desktop_app_info_new(wanted.c_str()));
    if (info == nullptr)
        return std::unexpected("the application is no longer installed, or its program is missing: " + wanted);
    const GObjectOwned<GAppLaunchContext> context = make_launch_context();
    GError* error = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info.get()), nullptr, context.get(), &error);
    const GErrorOwned owned_error(error);
    if (launched) return {};
    return std::unexpected(
        std::string(owned_error ? owned_error->message : "the application could not be started"));
}

} // namespace

// The launch context comes from the display, which lives on the main thread.
std::expected<void, std::string> launch_installed_app(std::string_view id) {
    std::promise<std::expected<void, std::string>> launched;
    auto answer = launched.get_future();
    run_on_main_thread(
        [&launched, wanted = std::string(id)] { launched.set_value(launch_on_main_thread(wanted)); });
    return answer.get();
}

} // namespace kavri::platform
