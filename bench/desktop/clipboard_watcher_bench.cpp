// CPU time of the clipboard watcher while nothing changes: over an idle
// stretch with a short text on the clipboard, and with a 10 MB text held by
// xclip, whose own count of selection requests shows how often the text
// was transferred.
//   tools/with-display build/bench/clipboard_watcher_bench [SECONDS] [MEGABYTES]
#include "clipboard.h"
#include "clipboard_history.h"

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
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 10;
    const std::string folder = "/tmp/kavri-watcher-bench-" + std::to_string(getpid());
    std::system(("mkdir -p " + folder).c_str());

    static kavri::ClipboardHistory history;
    if (!kavri::platform::start_clipboard_watcher(history)) return 1;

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
    std::system(("rm -rf " + folder).c_str());
    return 0;
}
