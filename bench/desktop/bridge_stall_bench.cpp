// The longest stall of the main loop while the page waits for a slow call:
// a file search over a large tree, a save with a 50 MB text, and the answer
// that carries it back. A GLib timeout ticks every 5 ms and the largest gap
// between ticks while the call is out is the stall. "inline" answers every
// call on the main thread, the way the bridge did before the work queues.
//   tools/with-display build/bench/bridge_stall_bench [FILES] [MEGABYTES] [queues|inline]
#include "app/host_commands.h"
#include "app/page_requests.h"
#include "core/commands.h"
#include "core/page_bridge.h"
#include "page_script.h"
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
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kavri::Json;
using kavri::bench::pump_until;
using kavri::bench::run_page_script;

// A new Ticks counts from its own construction, so the first gap is taken from the reset and not
// from an older tick.
struct Ticks {
    Clock::time_point last = Clock::now();
    double worst_ms = 0;
};

// Runs on the main loop, so whatever holds that thread delays it. The usual 5 ms wait is part of
// each gap: ticks at 0, 5 and 210 ms give a worst of 205, not 200.
gboolean on_tick(gpointer data) {
    auto& ticks = *static_cast<Ticks*>(data);
    const auto now = Clock::now();
    ticks.worst_ms = std::max(ticks.worst_ms, std::chrono::duration<double, std::milli>(now - ticks.last).count());
    ticks.last = now;
    return G_SOURCE_CONTINUE;
}

// Runs one call from the page and returns the largest tick gap meanwhile.
double stall_of(const std::string& body, Ticks& ticks, std::string& outcome) {
    // Assigned in place because the timeout holds the address of this object; this also drops the
    // gaps of the previous load.
    ticks = Ticks{};
    const auto started = Clock::now();
    outcome =
        run_page_script(body) + " in " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()) +
        " ms";
    return ticks.worst_ms;
}

// Fills 50 empty files per "e" folder and ten such folders per "d" folder: file 1234 goes to d2/e4
// (1234 / 500 = 2, 1234 / 50 % 10 = 4). The folder is made at its first file, when i is a multiple
// of 50. Names with "alpha" fall on multiples of 9973, zero included, so 100,000 files hold 11
// matches for the search.
void make_tree(const fs::path& root, int files) {
    for (int i = 0; i < files; ++i) {
        const fs::path folder = root / ("d" + std::to_string(i / 500)) / ("e" + std::to_string(i / 50 % 10));
        if (i % 50 == 0) fs::create_directories(folder);
        std::ofstream(folder / ("file-" + std::to_string(i) + (i % 9973 == 0 ? "-alpha.txt" : ".txt")));
    }
}

} // namespace

int main(int argc, char** argv) {
    // The arguments are read by position before gtk_init, which may take its own options out of
    // argv.
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 50;
    const bool queues = argc <= 3 || std::string(argv[3]) != "inline";

    // A writable array, since mkdtemp puts the final name in place of the X's.
    char pattern[] = "/tmp/kavri-stall-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path home = pattern;
    // Set before GTK starts and before the command table is built, so that later lookups of HOME
    // find the scratch folder.
    setenv("HOME", home.c_str(), 1);
    gtk_init(&argc, &argv);
    make_tree(home / "tree", files);
    fs::create_directories(home / ".kavri");
    // The temporary stream closes at the end of this statement, so the settings are complete on
    // disk before any command runs.
    std::ofstream(home / ".kavri" / "settings.json") << Json{
        {"shortcut", "Ctrl+Space"}, {"theme_color", "zinc"},
        {"font_family", "sans"},    {"search_dirs", {(home / "tree").string()}},
        {"theme_mode", "system"},   {"show_invisibles", false},
        {"search_debounce_ms", 500}}.dump(2);

    kavri::ClipboardHistory history;
    kavri::PageRequests requests(kavri::host_commands(history));
    // A second table for the inline path, over the same history as the one given to the work
    // queues.
    const auto commands = kavri::host_commands(history);
    // The inline path decodes, runs the command and replies before it returns, so no tick can come
    // in between. Failures are sent back as errors too, since the page is awaiting an answer.
    auto handler = [&](std::string message, kavri::platform::BridgeReply reply) {
        if (queues) return requests.handle(std::move(message), std::move(reply));
        auto decoded = kavri::decode_bridge_message(message);
        if (!decoded) return reply(std::unexpected(decoded.error()));
        auto result = kavri::dispatch(commands, decoded->name, decoded->args);
        if (!result) return reply(std::unexpected(kavri::bridge_failure_text(result.error())));
        reply(kavri::bridge_answer_text(*result));
    };
    if (auto created = kavri::platform::create_launcher_window(handler); !created) {
        std::fprintf(stderr, "%s\n", created.error().c_str());
        return 1;
    }
    // The loads below call window.__kavri, so the page has to be there before the first one is
    // sent.
    bool loaded = false;
    kavri::platform::when_launcher_page_loaded([&] { loaded = true; });
    pump_until([&] { return loaded; });

    Ticks ticks;
    g_timeout_add(5, on_tick, &ticks);
    // Only the count goes into the script, 52428800 for 50 MB; the page builds the text itself
    // with repeat.
    const std::string size = std::to_string(megabytes * 1024 * 1024);
    // The order matters: get_snippets reads back as list[0] what save_snippet stored just before.
    // The greet at the end is the baseline, a call with next to no work.
    const struct {
        const char* what;
        std::string body;
    } loads[] = {
        {"search_files over the tree",
         "const found = await window.__kavri.invoke('search_files', { query: 'alpha' });"
         "return 'found ' + found.length;"},
        {"save_snippet with a large text",
         "await window.__kavri.invoke('save_snippet', { title: 'big', content: 'x'.repeat(" + size +
             ") }); return 'saved';"},
        {"get_snippets answering with it",
         "const list = await window.__kavri.invoke('get_snippets'); return 'got ' + list[0].content.length;"},
        {"greet while idle", "return await window.__kavri.invoke('greet', { name: 'bench' });"},
    };
    std::printf("bridge stall (%s): %d files, %d MB text\n", queues ? "work queues" : "inline on the main thread",
                files, megabytes);
    for (const auto& load : loads) {
        std::string outcome;
        // A result near 5 ms means that the loop kept its pace throughout the call.
        const double worst = stall_of(load.body, ticks, outcome);
        std::printf("  %-32s longest main-loop gap %8.1f ms  (%s)\n", load.what, worst, outcome.c_str());
    }
    fs::remove_all(home);
    return 0;
}
