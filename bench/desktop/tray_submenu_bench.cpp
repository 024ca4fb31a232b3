// What opening the tray's snippet submenu and copying a snippet from it cost
// the main loop, with a stand-in tray host on the session bus that asks as
// panels do: the whole layout, AboutToShow for the submenu, the layout again
// (tests/e2e/fake_tray_host.py "layout"), then a click on the submenu's last
// snippet item ("event"). For each count: the main loop's busy time (the
// sum of its iterations that did something) and its longest iteration while
// the host works, and the host's wall time, which includes starting Python.
// "listed" is the program's own menu; "one item per snippet" installs the
// menu the tray had before the submenu was bounded, for comparison (counts
// above --full-up-to are skipped there).
//   tools/with-display build/bench/tray_submenu_bench [--full-up-to N] [COUNT...]
#include "app/launcher_actions.h"
#include "core/json_text.h"
#include "core/snippets.h"
#include "core/tray_menu.h"
#include "platform/tray.h"
#include "tray_bench_desktop.h"

#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

struct LoopCost {
    double busy_ms = 0;
    double longest_ms = 0;
    double wall_ms = 0;
    std::string output;
};

// Runs the stand-in host with `args` while this process keeps its loop
// running to answer it; what the loop spent meanwhile, and what the host
// printed.
LoopCost run_host(const std::filesystem::path& tool, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) std::exit(1);
    const auto started = clock_type::now();
    const pid_t reader = fork();
    if (reader == 0) {
        dup2(out[1], 1);
        close(out[0]);
        std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(tool.c_str())};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv("/usr/bin/python3", argv.data());
        _exit(127);
    }
    close(out[1]);
    LoopCost cost;
    GIOChannel* channel = g_io_channel_unix_new(out[0]);
    g_io_channel_set_flags(channel, G_IO_FLAG_NONBLOCK, nullptr);
    int status = 0;
    bool exited = false;
    while (!exited) {
        const auto start = clock_type::now();
        if (g_main_context_iteration(nullptr, FALSE)) {
            const double spent = ms_since(start);
            cost.busy_ms += spent;
            cost.longest_ms = std::max(cost.longest_ms, spent);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        char buffer[65536];
        for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) cost.output.append(buffer, got);
        exited = waitpid(reader, &status, WNOHANG) == reader;
    }
    cost.wall_ms = ms_since(started);
    char buffer[65536];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) cost.output.append(buffer, got);
    g_io_channel_unref(channel);
    close(out[0]);
    return cost;
}

void drain() {
    for (int quiet = 0; quiet < 20;) {
        if (g_main_context_iteration(nullptr, FALSE))
            quiet = 0;
        else {
            ++quiet;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// The menu as it was before it was bounded: one item per snippet.
std::vector<kavri::TrayMenuItem> full_menu(const std::vector<kavri::Snippet>& snippets) {
    std::vector<kavri::TrayMenuItem> menu{{"toggle", "開く", {}}};
    kavri::TrayMenuItem copy{"", "スニペットをコピー", {}};
    for (std::size_t n = 0; n < snippets.size(); ++n)
        copy.children.push_back({"snippet_" + std::to_string(n), snippets[n].title, {}});
    menu.push_back(std::move(copy));
    menu.push_back({"quit", "終了", {}});
    return menu;
}

// The dbusmenu id of the submenu's last item that copies a snippet.
std::optional<int> last_snippet_item(const std::string& layout_json) {
    const auto layout = kavri::parse_strict_json(layout_json);
    if (!layout) return std::nullopt;
    for (const auto& child : (*layout)["children"]) {
        if (child["label"] != "スニペットをコピー") continue;
        for (auto it = child["children"].rbegin(); it != child["children"].rend(); ++it)
            if ((*it)["label"] != "すべてのスニペット…") return (*it)["id"].get<int>();
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t full_up_to = 5000;
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--full-up-to" && i + 1 < argc)
            full_up_to = std::strtoul(argv[++i], nullptr, 10);
        else
            counts.push_back(std::strtoul(argv[i], nullptr, 10));
    }
    if (counts.empty()) counts = {100, 5000, 100000};
    TrayBenchDesktop desktop(argc, argv, "kavri-tray-submenu-bench");
    const auto& tool = desktop.tray_host_tool;
    const auto& home = desktop.home;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string self = g_dbus_connection_get_unique_name(bus);
    const std::string item = "/org/ayatana/NotificationItem/main_tray";

    std::printf("%-22s %9s %30s %30s\n", "menu", "snippets", "open: busy / longest / host",
                "copy: busy / longest / host");
    for (const bool full : {false, true}) {
        for (const std::size_t count : counts) {
            if (full && count > full_up_to) continue;
            const auto snippets =
                desktop.write_snippets(count, [](std::size_t i) { return "content " + std::to_string(i); });
            if (!snippets) return 1;
            // A file edited a while ago, as the tray meets it: the store then
            // trusts its stamp instead of reading the file again at a click.
            std::filesystem::last_write_time(home / ".kavri" / "snippets.json",
                                             std::filesystem::last_write_time(home / ".kavri" / "snippets.json") -
                                                 std::chrono::seconds(60));
            // A menu that opened before would be built already: a new one
            // each time, first a tiny one that drops the last one's items.
            auto installed = kavri::platform::set_tray_menu(kavri::build_tray_menu({}), kavri::tray_actions());
            if (installed) {
                installed = full ? kavri::platform::set_tray_menu(full_menu(*snippets), kavri::tray_actions())
                                 : kavri::rebuild_tray();
            }
            if (!installed) {
                std::fprintf(stderr, "%s\n", installed.error().c_str());
                return 1;
            }
            drain();
            const LoopCost open = run_host(tool, {"layout", self, item});
            const auto last = last_snippet_item(open.output);
            if (!last) {
                std::fprintf(stderr, "no snippet item in the layout the host read\n");
                return 1;
            }
            const LoopCost copy = run_host(tool, {"event", self, item, std::to_string(*last)});
            drain();
            gchar* copied = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
            const std::size_t expected = full ? count - 1 : std::min(count, kavri::tray_snippet_limit) - 1;
            const bool right = copied != nullptr && copied == "content " + std::to_string(expected);
            g_free(copied);
            std::printf("%-22s %9zu %9.1f / %7.1f / %7.0f ms %9.1f / %7.1f / %7.0f ms%s\n",
                        full ? "one item per snippet" : "listed", count, open.busy_ms, open.longest_ms,
                        open.wall_ms, copy.busy_ms, copy.longest_ms, copy.wall_ms,
                        right ? "" : "  (wrong snippet copied)");
        }
    }
    g_object_unref(bus);
    return 0;
}
