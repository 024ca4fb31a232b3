// How long a snippet save or delete holds the main loop up because of the
// tray menu, with a stand-in tray host on the session bus that has opened
// the snippet submenu (so the menu is fully built, the costly case). For
// each snippet count, the stall of one save or delete is the longest single
// main-loop iteration from the command's start until the loop is quiet
// again: the command runs on a worker thread as in the program, the menu
// change (reading the file, changing the widgets, the export's own work) on
// the main thread.
// "first build" is the first rebuild for the count, over the menu of the
// previous count.
//   tools/with-display build/bench/tray_rebuild_bench [SAVES] [COUNT...]
#include "app/host_commands.h"
#include "app/launcher_actions.h"
#include "core/clipboard_history.h"
#include "core/commands.h"
#include "core/snippets.h"
#include "tray_bench_desktop.h"

#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Runs the main loop until nothing is pending; the longest single
// iteration, in ms.
double drain_longest_iteration() {
    double longest = 0;
    for (int quiet = 0; quiet < 20;) {
        const auto start = clock_type::now();
        if (g_main_context_iteration(nullptr, FALSE)) {
            longest = std::max(longest, ms_since(start));
            quiet = 0;
        } else {
            ++quiet;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return longest;
}

// The host's "layout" opens each submenu and reads the whole menu, while
// this process keeps its loop running to answer.
void open_menu_from_host(const std::filesystem::path& tool) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string self = g_dbus_connection_get_unique_name(bus);
    g_object_unref(bus);
    const pid_t reader = fork();
    if (reader == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        execl("/usr/bin/python3", "python3", tool.c_str(), "layout", self.c_str(),
              "/org/ayatana/NotificationItem/main_tray", nullptr);
        _exit(127);
    }
    int status = 0;
    while (waitpid(reader, &status, WNOHANG) == 0)
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The program runs data-file commands on a worker thread and the menu
// change on the main thread; so does this. The longest main-loop iteration
// from the call until the loop is quiet again, or nullopt when it failed.
std::optional<double> stall_of(const std::vector<kavri::Command>& commands, const char* name, kavri::Json args) {
    auto done = std::async(std::launch::async, [&] { return kavri::dispatch(commands, name, args).has_value(); });
    double longest = 0;
    while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const auto start = clock_type::now();
        if (g_main_context_iteration(nullptr, FALSE))
            longest = std::max(longest, ms_since(start));
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!done.get()) return std::nullopt;
    return std::max(longest, drain_longest_iteration());
}

struct Figures {
    double median;
    double longest;
};

Figures summary(std::vector<double> samples) {
    std::ranges::sort(samples);
    return {samples[samples.size() / 2], samples.back()};
}

} // namespace

int main(int argc, char** argv) {
    const int saves = argc > 1 ? std::atoi(argv[1]) : 20;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {100, 1000, 5000};
    TrayBenchDesktop desktop(argc, argv, "kavri-tray-bench");
    const auto& tool = desktop.tray_host_tool;

    kavri::ClipboardHistory history;
    const auto commands = kavri::host_commands(history);
    std::printf("%8s %12s %28s %28s\n", "snippets", "first build", "save stall: median / max",
                "delete stall: median / max");
    for (int count : counts) {
        if (!desktop.write_snippets(static_cast<std::size_t>(count), [](std::size_t) { return "content"; }))
            return 1;
        const auto built = clock_type::now();
        if (auto rebuilt = kavri::rebuild_tray(); !rebuilt) {
            std::fprintf(stderr, "%s\n", rebuilt.error().c_str());
            return 1;
        }
        const double first_build = ms_since(built) + drain_longest_iteration();
        open_menu_from_host(tool);
        drain_longest_iteration();

        std::vector<double> save_stalls, delete_stalls;
        for (int i = 0; i < saves; ++i) {
            const std::string title = "new " + std::to_string(i);
            const auto save = stall_of(commands, "save_snippet", kavri::Json{{"title", title}, {"content", "x"}});
            const auto removal = stall_of(commands, "delete_snippet", kavri::Json{{"title", title}});
            if (!save || !removal) return 1;
            save_stalls.push_back(*save);
            delete_stalls.push_back(*removal);
        }
        const auto save = summary(save_stalls);
        const auto removal = summary(delete_stalls);
        std::printf("%8d %9.1f ms %16.1f / %6.1f ms %16.1f / %6.1f ms\n", count, first_build, save.median,
                    save.longest, removal.median, removal.longest);
    }
    return 0;
}
