// Time of one listing of the open windows with 50 application windows on
// the desktop, bare and as the app_get_open_windows command answers it.
//   tools/with-display build/bench/open_windows_bench [WINDOWS] [ROUNDS]
#include "app/host_commands.h"
#include "core/clipboard_history.h"
#include "core/commands.h"
#include "platform/window_list.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Takes its own copy because sorting reorders it, so the caller's samples stay in call order. An
// even count gives the upper of the two middle values: 200 samples give index 100.
double median_ms(std::vector<double> samples) {
    std::ranges::sort(samples);
    return samples[samples.size() / 2];
}

// `p` runs from 0 to 1, and the index is cut down, not interpolated: 0.9 of 200 samples is 0.9 *
// 199 = 179.1, so index 179.
double percentile_ms(std::vector<double> samples, double p) {
    std::ranges::sort(samples);
    return samples[static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1))];
}

// One sample in milliseconds per call of `f`. The clock is read before push_back runs, so growth
// of the vector stays out of the sample.
template <typename F>
std::vector<double> time_rounds(int rounds, F&& f) {
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        const auto start = clock_type::now();
        f();
        samples.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
    }
    return samples;
}

// Resident memory of this process in kB, from the VmRSS line; 0 when the file cannot be opened or
// has no such line.
long rss_kb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    if (status) std::fclose(status);
    return kb;
}

} // namespace

int main(int argc, char** argv) {
    // GTK takes the options it knows out of argv, so the positions below count only what is left.
    gtk_init(&argc, &argv);
    const int windows = argc > 1 ? std::atoi(argv[1]) : 50;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;

    // Windows of another client, titled in UTF-8 as toolkits do.
    Display* d = XOpenDisplay(nullptr);
    const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    for (int i = 0; i < windows; ++i) {
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10 + i, 10 + i, 200, 100, 0, 0, 0xffffff);
        const std::string title = "ウィンドウ " + std::to_string(i) + " — document.txt";
        // Format 8 means the length is in bytes, which is what title.size() gives for UTF-8 text.
        XChangeProperty(d, w, net_wm_name, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        // XClassHint holds non-const pointers, hence the named strings, which must live until
        // XSetClassHint returns.
        std::string name = "bench", klass = "BenchApp";
        XClassHint hint{name.data(), klass.data()};
        XSetClassHint(d, w, &hint);
        XMapWindow(d, w);
    }
    // Xlib buffers requests, and the wait below makes no call on `d` that would send them.
    XFlush(d);
    // Mapping is asynchronous, so this polls up to 500 times, 10 ms apart. After that the run goes
    // on with however many are listed, and prints that number.
    for (int tries = 0; tries < 500; ++tries) {
        if (static_cast<int>(kavri::platform::list_open_windows().value().size()) >= windows) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto listed = kavri::platform::list_open_windows().value().size();

    kavri::ClipboardHistory history;
    const auto commands = kavri::host_commands(history);
    const kavri::Json no_args = kavri::Json::object();

    (void)time_rounds(10, [] { (void)kavri::platform::list_open_windows(); });
    const auto bare = time_rounds(rounds, [] { (void)kavri::platform::list_open_windows(); });
    // Includes dump(), so the cost of writing the JSON text counts too.
    const auto command = time_rounds(rounds, [&] {
        auto answer = kavri::dispatch(commands, "app_get_open_windows", no_args);
        (void)answer->dump();
    });
    // Read after the timed rounds, so memory they already took is not counted as growth.
    const long rss_before = rss_kb();
    (void)time_rounds(5000, [&] { (void)kavri::dispatch(commands, "app_get_open_windows", no_args)->dump(); });
    const long rss_after = rss_kb();
    std::printf("windows listed: %zu\n", listed);
    std::printf("RSS over 5000 more calls: %.1f -> %.1f MB\n", rss_before / 1024.0, rss_after / 1024.0);
    std::printf("list_open_windows:            median %.3f ms, p90 %.3f ms (%d rounds)\n", median_ms(bare),
                percentile_ms(bare, 0.9), rounds);
    std::printf("app_get_open_windows as JSON: median %.3f ms, p90 %.3f ms (%d rounds)\n", median_ms(command),
                percentile_ms(command, 0.9), rounds);
    // Closing the connection also destroys the windows made through it.
    XCloseDisplay(d);
    return 0;
}
