// get_snippets as the page calls it on every keystroke in the Snippets tab:
// the command table's answer, written as the JSON text that crosses to the
// page, 1,000 times over a snippets.json of 5,000 snippets. Also one save
// (the store's, as the command's also rebuilds the tray menu) and the answer
// right after it, and the answer after the file was changed
// by another program. Run: build/bench/snippets_command_bench [snippets] [calls]
#include "app/host_commands.h"
#include "core/clipboard_history.h"
#include "core/commands.h"
#include "core/snippets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

std::string answer_text(std::span<const kavri::Command> table) {
    return *kavri::dispatch_as_json_text(table, "get_snippets", kavri::Json::object());
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int calls = argc > 2 ? std::atoi(argv[2]) : 1000;
    std::string home = (std::filesystem::temp_directory_path() / "kavri-snippets-bench-XXXXXX").string();
    if (::mkdtemp(home.data()) == nullptr) return 1;
    ::setenv("HOME", home.c_str(), 1);
    std::filesystem::create_directories(std::filesystem::path(home) / ".kavri");

    std::vector<kavri::Snippet> snippets;
    for (int i = 0; i < count; ++i)
        snippets.push_back({"snippet " + std::to_string(i) + " \xE6\x97\xA5\xE6\x9C\xAC",
                            "content of snippet " + std::to_string(i) + " with a line\nand another one",
                            std::vector<std::string>{"tag" + std::to_string(i % 7), "work"}});
    const auto file = std::filesystem::path(home) / ".kavri" / "snippets.json";
    std::ofstream(file) << kavri::snippets_to_text(snippets);
    // A file at rest, as it is between the user's edits; one changed in the
    // last seconds is read again on every call (measured at the end).
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

    kavri::ClipboardHistory history;
    const auto table = kavri::host_commands(history);
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int i = 0; i < calls; ++i) {
        const auto start = clock_type::now();
        bytes = answer_text(table).size();
        times.push_back(ms_since(start));
    }
    std::sort(times.begin(), times.end());
    double total = 0;
    for (double t : times) total += t;
    std::printf(
        "get_snippets, %d snippets, %zu bytes answered, %d calls: median %.3f ms, p95 %.3f ms, "
        "max %.3f ms, total %.1f ms\n",
        count, bytes, calls, times[times.size() / 2], times[times.size() * 95 / 100], times.back(), total);

    auto start = clock_type::now();
    // The store's save, without the tray menu that the command rebuilds.
    auto saved = kavri::save_snippet(kavri::Snippet{"new", "x", std::nullopt});
    const double save_ms = ms_since(start);
    start = clock_type::now();
    answer_text(table);
    std::printf("save_snippet %.3f ms (%s), next get_snippets %.3f ms\n", save_ms, saved ? "ok" : "failed",
                ms_since(start));

    // Another program rewrites the file: the next answer must read it again.
    snippets.resize(static_cast<std::size_t>(count / 2));
    std::ofstream(file) << kavri::snippets_to_text(snippets);
    start = clock_type::now();
    const std::size_t changed = answer_text(table).size();
    std::printf("after an outside change: get_snippets %.3f ms, %zu bytes (%s)\n", ms_since(start), changed,
                changed < bytes ? "sees the change" : "STALE");
    start = clock_type::now();
    for (int i = 0; i < 20; ++i) answer_text(table);
    std::printf("while the file was changed in the last seconds: %.3f ms per call\n", ms_since(start) / 20);
    std::filesystem::remove_all(home);
}
