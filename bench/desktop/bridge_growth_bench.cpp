// What one call from the page to the host leaves behind in the web process:
// the real launcher window and command table, calls made from a loop inside
// the page, and the web process's resident and anonymous memory after 1,000
// and after 10,000 calls; the growth per call between the two.
//   tools/with-display build/bench/bridge_growth_bench [CALLS]
// Shapes of call: greet through window.__kavri, get_snippets through it
// (40 snippets stored), and the bare message handler with the same text.
#include "app/host_commands.h"
#include "app/page_requests.h"
#include "core/clipboard_history.h"
#include "core/commands.h"
#include "core/snippets.h"
#include "page_script.h"
#include "platform/event_loop.h"
#include "platform/launcher_window.h"
#include "platform/linux/launcher_window_linux.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kavri::bench::pump_for;
using kavri::bench::pump_until;
using kavri::bench::run_page_script;

// The web process is a child of this process, or, inside WebKit's sandbox, a
// descendant of the bubblewrap child: look through the whole tree below.
int web_process_below(const fs::path& proc) {
    for (const auto& task : fs::directory_iterator(proc / "task")) {
        std::ifstream children(task.path() / "children");
        int pid = 0;
        while (children >> pid) {
            const fs::path child = "/proc/" + std::to_string(pid);
            std::ifstream comm(child / "comm");
            std::string name;
            std::getline(comm, name);
            if (name.starts_with("WebKitWebProces")) return pid;
            if (const int found = web_process_below(child); found != 0) return found;
        }
    }
    return 0;
}

int web_process_pid() { return web_process_below("/proc/self"); }

struct Memory {
    long rss_kib = 0;
    long anonymous_kib = 0;
};

Memory memory_of(int pid) {
    Memory memory;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string key;
        long kib = 0;
        fields >> key >> kib;
        if (key == "Rss:") memory.rss_kib = kib;
        if (key == "Anonymous:") memory.anonymous_kib = kib;
    }
    return memory;
}

// `call` is the body of an async function in the page that makes one call
// and awaits it.
void measure(const char* what, const std::string& call, int pid, int calls) {
    const std::string loop = "for (let i = 0; i < count; ++i) { " + call + " } return 'ok';";
    auto run = [&](int count) {
        const auto outcome = run_page_script("const count = " + std::to_string(count) + "; " + loop);
        if (outcome != "ok") std::fprintf(stderr, "bridge_growth_bench: %s: %s\n", what, outcome.c_str());
        pump_for(std::chrono::milliseconds(1500));
        return memory_of(pid);
    };
    run(200);  // the first calls compile and allocate what every later call reuses
    const Memory start = run(0);
    const Memory first = run(1000);
    const Memory last = run(calls - 1000);
    std::printf(
        "%-44s web process RSS %.1f -> %.1f -> %.1f MiB, anonymous %.1f -> %.1f -> %.1f MiB; "
        "per call, 1,000 -> %d: RSS %+.2f KiB, anonymous %+.2f KiB\n",
        what, start.rss_kib / 1024.0, first.rss_kib / 1024.0, last.rss_kib / 1024.0, start.anonymous_kib / 1024.0,
        first.anonymous_kib / 1024.0, last.anonymous_kib / 1024.0, calls,
        static_cast<double>(last.rss_kib - first.rss_kib) / (calls - 1000),
        static_cast<double>(last.anonymous_kib - first.anonymous_kib) / (calls - 1000));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const fs::path home = kavri::bench::use_scratch_home("/tmp/kavri-growth-bench-XXXXXX");
    if (home.empty()) return 1;
    if (!kavri::platform::init_desktop(argc, argv)) return 1;
    const int calls = argc > 1 ? std::max(2000, std::atoi(argv[1])) : 10000;

    std::vector<kavri::Snippet> snippets;
    for (int i = 0; i < 40; ++i)
        snippets.push_back({"snippet " + std::to_string(i), "Text of snippet " + std::to_string(i), std::nullopt});
    fs::create_directories(home / ".kavri");
    std::ofstream(home / ".kavri" / "snippets.json") << kavri::snippets_to_json(snippets).dump(2);

    // The program's own way from a page message to the command table.
    kavri::ClipboardHistory history;
    kavri::PageRequests requests(kavri::host_commands(history));
    auto handler = [&requests](std::string message, kavri::platform::BridgeReply reply) {
        requests.handle(std::move(message), std::move(reply));
    };
    if (!kavri::bench::open_launcher(std::move(handler), "bridge_growth_bench")) return 1;
    pump_for(std::chrono::milliseconds(2000));
    const int pid = web_process_pid();
    if (pid == 0) {
        std::fputs("bridge_growth_bench: no web process\n", stderr);
        return 1;
    }

    measure("greet through window.__kavri:", "await window.__kavri.invoke('greet', {name: 'x' + i});", pid, calls);
    measure("get_snippets through window.__kavri:", "await window.__kavri.invoke('get_snippets', {});", pid, calls);
    measure("bare message handler, greet:",
            "await window.webkit.messageHandlers.kavri.postMessage("
            "JSON.stringify({kind: 'command', name: 'greet', args: {name: 'x' + i}}));",
            pid, calls);
    fs::remove_all(home);
    return 0;
}
