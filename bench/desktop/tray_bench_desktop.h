// What both tray benchmarks set up: a scratch home, GTK, and the stand-in
// tray host of the end-to-end tests (tests/e2e/fake_tray_host.py) watching
// on the session bus, gone again with the object; and the snippet files
// they measure with.
#pragma once

#include "core/snippets.h"

#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TrayBenchDesktop {
public:
    TrayBenchDesktop(int& argc, char**& argv, const char* name) {
        std::string pattern = "/tmp/" + std::string(name) + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        gtk_init(&argc, &argv);
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        m_host = fork();
        if (m_host == 0) {
            if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
            execl("/usr/bin/python3", "python3", tray_host_tool.c_str(), "watch", nullptr);
            _exit(127);
        }
        // The host has to own the watcher's name before the first icon.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ~TrayBenchDesktop() {
        kill(m_host, SIGTERM);
        waitpid(m_host, nullptr, 0);
        std::filesystem::remove_all(home);
    }
    TrayBenchDesktop(const TrayBenchDesktop&) = delete;
    TrayBenchDesktop& operator=(const TrayBenchDesktop&) = delete;

    /// Writes `count` snippets titled "スニペット N" with `content_of(N)`
    /// as the home's snippet file; the snippets, or none (and why, on
    /// stderr) when the file was not written.
    std::optional<std::vector<kavri::Snippet>>
    write_snippets(std::size_t count, const std::function<std::string(std::size_t)>& content_of) const {
        std::vector<kavri::Snippet> snippets;
        for (std::size_t i = 0; i < count; ++i)
            snippets.push_back({"スニペット " + std::to_string(i), content_of(i), std::nullopt});
        std::filesystem::create_directories(snippets_file().parent_path());
        if (auto written = kavri::write_snippets(snippets_file(), snippets); !written) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            return std::nullopt;
        }
        return snippets;
    }

    std::filesystem::path snippets_file() const { return home / ".kavri" / "snippets.json"; }

    const std::filesystem::path tray_host_tool =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "tests" / "e2e" /
        "fake_tray_host.py";
    std::filesystem::path home;

private:
    pid_t m_host = 0;
};
