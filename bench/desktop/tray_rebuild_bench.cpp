// Time and memory of rebuilding the tray menu, as every snippet save or
// delete does, with a stand-in tray host reading the menu over D-Bus.
//   tools/with-display build/bench/tray_rebuild_bench [REBUILDS] [SNIPPETS]
#include "launcher_actions.h"
#include "snippets.h"

#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

long rss_kb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return 0;
}

void pump(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

int main(int argc, char** argv) {
    const int rebuilds = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int count = argc > 2 ? std::atoi(argv[2]) : 20;
    char pattern[] = "/tmp/kavri-tray-bench-XXXXXX";
    const std::filesystem::path home = mkdtemp(pattern);
    setenv("HOME", home.c_str(), 1);
    gtk_init(&argc, &argv);

    const auto tool = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "tests" / "e2e" /
                      "fake_tray_host.py";
    const pid_t host = fork();
    if (host == 0) {
        execl("/usr/bin/python3", "python3", tool.c_str(), "watch", nullptr);
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::vector<kavri::Snippet> snippets;
    for (int i = 0; i < count; ++i)
        snippets.push_back({"スニペット " + std::to_string(i), "content", std::nullopt});
    (void)kavri::write_snippets(home / ".kavri" / "snippets.json", snippets);

    for (int i = 0; i < 50; ++i) {
        (void)kavri::rebuild_tray();
        pump(std::chrono::milliseconds(5));
    }
    pump(std::chrono::milliseconds(500));
    const long before = rss_kb();
    std::vector<double> samples;
    for (int i = 0; i < rebuilds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        (void)kavri::rebuild_tray();
        samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        pump(std::chrono::milliseconds(2));
    }
    pump(std::chrono::milliseconds(1000));
    const long after = rss_kb();
    std::ranges::sort(samples);
    std::printf("rebuild_tray with %d snippets: median %.3f ms, p90 %.3f ms\n", count, samples[samples.size() / 2],
                samples[samples.size() * 9 / 10]);
    std::printf("RSS over %d rebuilds: %.1f -> %.1f MB\n", rebuilds, before / 1024.0, after / 1024.0);

    kill(host, SIGTERM);
    waitpid(host, nullptr, 0);
    std::filesystem::remove_all(home);
    return 0;
}
