// What one call from the page to the host leaves behind in the web process:
// the real launcher window and command table, calls made from a loop inside
// the page, and the web process's resident and anonymous memory after 1,000
// and after 10,000 calls; the growth per call between the two.
//   tools/with-display build/bench/bridge_growth_bench [CALLS]
// Shapes of call: greet through window.__kavri, get_snippets through it
// (40 snippets stored), and the bare message handler with the same text.
#include "clipboard_history.h"
#include "commands.h"
#include "event_loop.h"
#include "host_commands.h"
#include "launcher_window.h"
#include "linux/launcher_window_linux.h"
#include "page_requests.h"
#include "snippets.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void spin_until(const std::function<bool()>& done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
}

void spin_for(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    const guint wake = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    spin_until([&] { return std::chrono::steady_clock::now() >= until; });
    g_source_remove(wake);
}

std::string run_js(const std::string& body) {
    struct Call {
        bool finished = false;
        std::string outcome;
    } call;
    webkit_web_view_call_async_javascript_function(
        kavri::platform::launcher_web_view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto& call = *static_cast<Call*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (error != nullptr) {
                call.outcome = std::string("error: ") + error->message;
                g_error_free(error);
            } else {
                gchar* text = jsc_value_to_string(value);
                call.outcome = text;
                g_free(text);
                g_object_unref(value);
            }
            call.finished = true;
        },
        &call);
    spin_until([&] { return call.finished; });
    return call.outcome;
}

int web_process_pid() {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        int pid = 0;
        while (children >> pid) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name.starts_with("WebKitWebProces")) return pid;
        }
    }
    return 0;
}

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
        const auto outcome = run_js("const count = " + std::to_string(count) + "; " + loop);
        if (outcome != "ok") std::fprintf(stderr, "bridge_growth_bench: %s: %s\n", what, outcome.c_str());
        spin_for(std::chrono::milliseconds(1500));
        return memory_of(pid);
    };
    run(200);  // the first calls compile and allocate what every later call reuses
    const Memory start = run(0);
    const Memory first = run(1000);
    const Memory last = run(calls - 1000);
    std::printf("%-44s web process RSS %.1f -> %.1f -> %.1f MiB, anonymous %.1f -> %.1f -> %.1f MiB; "
                "per call, 1,000 -> %d: RSS %+.2f KiB, anonymous %+.2f KiB\n",
                what, start.rss_kib / 1024.0, first.rss_kib / 1024.0, last.rss_kib / 1024.0,
                start.anonymous_kib / 1024.0, first.anonymous_kib / 1024.0, last.anonymous_kib / 1024.0, calls,
                static_cast<double>(last.rss_kib - first.rss_kib) / (calls - 1000),
                static_cast<double>(last.anonymous_kib - first.anonymous_kib) / (calls - 1000));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kavri-growth-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path home = pattern;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    if (!kavri::platform::init_desktop(argc, argv)) return 1;
    const int calls = argc > 1 ? std::max(2000, std::atoi(argv[1])) : 10000;

    std::vector<kavri::Snippet> snippets;
    for (int i = 0; i < 40; ++i)
        snippets.push_back({"snippet " + std::to_string(i), "Text of snippet " + std::to_string(i), std::nullopt});
    fs::create_directories(home / ".kavri");
    std::ofstream(home / ".kavri" / "snippets.json") << kavri::snippets_to_json(snippets).dump(2);

    // The program's own way from a page message to the command table.
    kavri::ClipboardHistory history;
    kavri::PageRequests requests(kavri::host_commands(history), kavri::host_command_place);
    auto handler = [&requests](std::string message, kavri::platform::BridgeReply reply) {
        requests.handle(std::move(message), std::move(reply));
    };
    if (auto created = kavri::platform::create_launcher_window(std::move(handler)); !created) {
        std::fprintf(stderr, "bridge_growth_bench: %s\n", created.error().c_str());
        return 1;
    }
    bool loaded = false;
    kavri::platform::when_launcher_page_loaded([&] { loaded = true; });
    spin_until([&] { return loaded; });
    spin_for(std::chrono::milliseconds(2000));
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
