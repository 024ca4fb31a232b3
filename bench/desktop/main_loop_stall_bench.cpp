// How long the program's main loop stops answering while the page's calls
// are handled: the real launcher window, its page and the command table, a
// 1 ms timer on the main loop, and the longest gap between two of its ticks
// from the moment a call is made until 300 ms after its answer (so that
// work left for later on the main loop counts too).
//   tools/with-display build/bench/main_loop_stall_bench [SAVES] [SEARCH_DIR]
// Measures: a snippet save with 100, 1,000 and 5,000 snippets stored (SAVES
// saves each, 10 unless given), a file search over SEARCH_DIR (/usr unless
// given), and a call whose argument is 50 MB of text. Every run gets an
// empty HOME.
#include "app/host_commands.h"
#include "app/launcher_actions.h"
#include "app/page_requests.h"
#include "core/clipboard_history.h"
#include "core/commands.h"
#include "core/snippets.h"
#include "page_script.h"
#include "platform/event_loop.h"
#include "platform/launcher_window.h"
#include "platform/linux/launcher_window_linux.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;
using kavri::bench::pump_for;
using kavri::bench::pump_until;
using kavri::bench::run_page_script;

struct StallMeter {
    clock_type::time_point last_tick = clock_type::now();
    double longest_ms = 0;

    void reset() {
        last_tick = clock_type::now();
        longest_ms = 0;
    }
};

StallMeter meter;

gboolean on_tick(gpointer) {
    const auto now = clock_type::now();
    meter.longest_ms =
        std::max(meter.longest_ms, std::chrono::duration<double, std::milli>(now - meter.last_tick).count());
    meter.last_tick = now;
    return G_SOURCE_CONTINUE;
}

double stall_of(const std::string& body, std::string* outcome = nullptr) {
    meter.reset();
    std::string answer = run_page_script(body);
    pump_for(std::chrono::milliseconds(300));
    if (outcome != nullptr) *outcome = std::move(answer);
    return meter.longest_ms;
}

void write_snippets(int count) {
    std::vector<kavri::Snippet> snippets;
    for (int i = 0; i < count; ++i)
        snippets.push_back({"stored snippet " + std::to_string(i), "Text of stored snippet " + std::to_string(i),
                            std::vector<std::string>{"bench"}});
    const fs::path folder = fs::path(std::getenv("HOME")) / ".kavri";
    fs::create_directories(folder);
    std::ofstream(folder / "snippets.json") << kavri::snippets_to_json(snippets).dump(2);
}

void write_search_dirs(const std::string& dir) {
    const fs::path folder = fs::path(std::getenv("HOME")) / ".kavri";
    fs::create_directories(folder);
    kavri::Json settings = kavri::settings_to_json(kavri::load_settings());
    settings["search_dirs"] = kavri::Json::array({dir});
    std::ofstream(folder / "settings.json") << settings.dump(2);
}

void report(const char* what, std::vector<double> stalls) {
    std::ranges::sort(stalls);
    std::printf("%-52s median %8.1f ms, max %8.1f ms (%zu calls)\n", what, stalls[stalls.size() / 2], stalls.back(),
                stalls.size());
}

} // namespace

int main(int argc, char** argv) {
    const fs::path home = kavri::bench::use_scratch_home("/tmp/kavri-stall-bench-XXXXXX");
    if (home.empty()) return 1;
    if (!kavri::platform::init_desktop(argc, argv)) return 1;
    const int saves = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::string search_dir = argc > 2 ? argv[2] : "/usr";

    // The program's own way from a page message to the command table.
    kavri::ClipboardHistory history;
    kavri::PageRequests requests(kavri::host_commands(history));
    auto handler = [&requests](std::string message, kavri::platform::BridgeReply reply) {
        requests.handle(std::move(message), std::move(reply));
    };
    if (!kavri::bench::open_launcher(std::move(handler), "main_loop_stall_bench")) return 1;
    g_timeout_add(1, on_tick, nullptr);
    pump_for(std::chrono::milliseconds(1000));

    for (int stored : {100, 1000, 5000}) {
        write_snippets(stored);
        if (auto rebuilt = kavri::rebuild_tray(); !rebuilt)
            std::fprintf(stderr, "main_loop_stall_bench: tray: %s\n", rebuilt.error().c_str());
        pump_for(std::chrono::milliseconds(500));
        std::vector<double> stalls;
        for (int i = 0; i < saves; ++i) {
            std::string outcome;
            stalls.push_back(stall_of("await window.__kavri.invoke('save_snippet', {title: 'bench save " +
                                          std::to_string(i) +
                                          "', content: 'saved text', tags: null}); return 'ok';",
                                      &outcome));
            if (outcome != "ok") std::fprintf(stderr, "main_loop_stall_bench: save: %s\n", outcome.c_str());
        }
        report(("snippet save, " + std::to_string(stored) + " snippets stored:").c_str(), stalls);
    }

    // A query that matches often stops at the row limit early; one that
    // matches nothing walks the whole tree.
    write_search_dirs(search_dir);
    for (const char* query : {"a", "no-such-name-anywhere"}) {
        std::vector<double> stalls;
        std::string found;
        for (int i = 0; i < 3; ++i)
            stalls.push_back(
                stall_of(std::string("const rows = await window.__kavri.invoke('search_files', {query: '") + query +
                             "'}); return String(rows.length);",
                         &found));
        report(("search_files '" + std::string(query) + "' over " + search_dir + " (" + found + " rows):").c_str(),
               stalls);
    }

    std::vector<double> stalls;
    std::string answer;
    for (int i = 0; i < 3; ++i)
        stalls.push_back(
            stall_of("const name = 'a'.repeat(50 * 1024 * 1024);"
                     " try { const r = await window.__kavri.invoke('greet', {name}); return String(r.length); }"
                     " catch (e) { return 'rejected: ' + String(e).slice(0, 80); }",
                     &answer));
    report(("a call with a 50 MB argument (answer " + answer + "):").c_str(), stalls);

    fs::remove_all(home);
    return 0;
}
