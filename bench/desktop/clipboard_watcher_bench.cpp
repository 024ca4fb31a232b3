// CPU time of the clipboard watcher while nothing changes: over an idle
// stretch with a short text on the clipboard, and with a 3 MB text held by
// xclip, whose own count of selection requests shows how often the text
// was transferred. Then the resident memory after a 50 MB copy, which is
// too large to be recorded.
//   tools/with-display build/bench/clipboard_watcher_bench [SECONDS] [MEGABYTES]
#include "core/clipboard_history.h"
#include "platform/clipboard.h"

#include <gtk/gtk.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Owner {
    pid_t pid = 0;
    std::string log;
};

// xclip in the foreground; its stderr says "Waiting for selection request
// number N" before each request it answers.
Owner own_clipboard(const std::string& file, const std::string& log) {
    Owner owner{fork(), log};
    if (owner.pid == 0) {
        std::freopen(log.c_str(), "w", stderr);
        execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-i", file.c_str(), nullptr);
        _exit(127);
    }
    return owner;
}

int requests_answered(const Owner& owner) {
    std::ifstream in(owner.log);
    std::string line;
    int count = 0;
    while (std::getline(in, line))
        if (line.find("selection request number") != std::string::npos) ++count;
    return count - 1; // the last line waits for the next request
}

long rss_kb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return 0;
}

void stop(const Owner& owner) {
    kill(owner.pid, SIGTERM);
    waitpid(owner.pid, nullptr, 0);
}

void measure(const char* what, int seconds, kavri::ClipboardHistory& history, const Owner& owner,
             std::size_t expected_size) {
    // Let the watcher take in the new content first.
    bool recorded = false;
    for (int i = 0; i < 100 && !recorded; ++i) {
        auto entries = kavri::clipboard_history_snapshot(history);
        recorded = !entries.empty() && entries.front().size() == expected_size;
        if (!recorded) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!recorded) std::printf("%s: the text was not recorded\n", what);
    const int requests_before = requests_answered(owner);
    const double cpu_before = cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = cpu_seconds() - cpu_before;
    std::printf("%s: %.3f s CPU over %d s (%.4f %%), owner asked %d times meanwhile (%d in all)\n", what, cpu,
                seconds, 100.0 * cpu / seconds, requests_answered(owner) - requests_before,
                requests_answered(owner));
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string folder = "/tmp/kavri-watcher-bench-" + std::to_string(getpid());
    std::system(("mkdir -p " + folder).c_str());

    kavri::ClipboardHistory history;
    auto watcher = kavri::platform::start_clipboard_watcher(history);
    if (!watcher) return 1;

    const std::string small = "a short text";
    std::ofstream(folder + "/small") << small;
    Owner owner = own_clipboard(folder + "/small", folder + "/small.log");
    measure("idle, short text on the clipboard", seconds, history, owner, small.size());
    stop(owner);

    std::string large;
    while (large.size() < static_cast<std::size_t>(megabytes) * 1024 * 1024)
        large += "0123456789abcdef テキスト line\n";
    std::ofstream(folder + "/large", std::ios::binary) << large;
    owner = own_clipboard(folder + "/large", folder + "/large.log");
    measure(("idle, " + std::to_string(megabytes) + " MB text on the clipboard").c_str(), seconds, history, owner,
            large.size());
    stop(owner);

    std::string huge;
    while (huge.size() < 50u * 1024 * 1024) huge += "0123456789abcdef huge line\n";
    std::ofstream(folder + "/huge", std::ios::binary) << huge;
    huge = std::string();
    const long rss_before = rss_kb();
    owner = own_clipboard(folder + "/huge", folder + "/huge.log");
    // xclip counts a transfer once it has ended, the watcher's included.
    for (int i = 0; i < 400 && requests_answered(owner) < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("50 MB copy: RSS %.1f -> %.1f MB, history holds %zu entries\n", rss_before / 1024.0,
                rss_kb() / 1024.0, kavri::clipboard_history_snapshot(history).size());
    stop(owner);
    std::system(("rm -rf " + folder).c_str());
    return 0;
}
