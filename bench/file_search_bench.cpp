// Times search_files against find and fd on the same generated tree, and
// shows that the walk's memory does not grow with the size of the tree.
//
//   file_search_bench [folder] [repetitions]
//
// The trees are made once under `folder` (default: <temp>/kavri-search-bench)
// and reused by later runs.

#include "core/file_search.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Builds two trees of empty files with a known share of matching names, then measures memory first
// and time second. The memory part searches the small tree before the big one in this process and
// reads the peak after each. The timing part wraps search_files and the external programs as
// functions that take a root and return a match count, runs them in turn over both trees, and
// prints medians and ratios. The external programs run as child processes with this process's
// environment, and their matches are counted as lines read through a pipe.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* needle = "needle";

struct tree {
    fs::path root;
    // Counts the root itself, the folders and the files.
    long entries = 0;
};

// Names the way a home folder tends to have them: mostly ASCII, some
// Japanese and accented ones, and now and then the needle in some case.
std::string file_name(long index) {
    // Every 997th index gets a matching name, the form turning with the multiple: 997 gives
    // haystack-NEEDLE-997.txt, 1994 gives needle_1994.md and 2991 gives "Needle report 2991.docx".
    // The small tree's 50000 files thus hold 50 matches and the big one's 200000 hold 200.
    if (index % 997 == 0) {
        static const char* const forms[] = {"Needle report %ld.docx", "haystack-NEEDLE-%ld.txt", "needle_%ld.md"};
        char name[64];
        std::snprintf(name, sizeof name, forms[(index / 997) % 3], index);
        return name;
    }
    // None of these forms may contain the needle in any case, or the expected match counts no
    // longer hold.
    static const char* const forms[] = {"document-%05ld.txt",
                                        "IMG_%05ld.jpg",
                                        "notes %ld.md",
                                        "build.%ld.log",
                                        "\xE5\xA0\xB1\xE5\x91\x8A\xE6\x9B\xB8%ld.xlsx",
                                        "r\xC3\xA9sum\xC3\xA9 %ld.pdf",
                                        "Screenshot %ld.png",
                                        ".hidden-%ld"};
    char name[64];
    std::snprintf(name, sizeof name, forms[index % 8], index);
    return name;
}

// top folders x 10 x 10 leaf folders, 50 files in each leaf: 5111 entries per top folder.
tree make_tree(const fs::path& base, const std::string& name, int top_folders) {
    tree made{base / name, 0};
    const fs::path marker = base / (name + ".complete");
    // The marker is written last and holds the entry count, so a tree whose making was interrupted
    // has none and is made anew. After a change to the names or the shape, delete the marker, or
    // the old tree is used again.
    if (std::ifstream in{marker}; in >> made.entries) return made;

    std::printf("making %s ...\n", made.root.c_str());
    std::fflush(stdout);
    fs::remove_all(made.root);
    long file_index = 0;
    // Starts at 1 for the root. With 10 top folders the total is 1 + 10 x 5111 = 51111.
    long entries = 1;
    for (int a = 0; a < top_folders; ++a) {
        const fs::path top = made.root / ("project " + std::to_string(a));
        for (int b = 0; b < 10; ++b) {
            const fs::path middle = top / ("src-" + std::to_string(b));
            for (int c = 0; c < 10; ++c) {
                const fs::path leaf = middle / ("Module" + std::to_string(c));
                fs::create_directories(leaf);
                for (int f = 0; f < 50; ++f) {
                    // The temporary stream creates an empty file and closes it at once. The index
                    // is raised first, so numbering starts at 1 and runs on across leaves, which
                    // keeps names unique in the whole tree.
                    std::ofstream{leaf / file_name(++file_index)};
                    ++entries;
                }
                ++entries;
            }
            ++entries;
        }
        ++entries;
    }
    made.entries = entries;
    std::ofstream{marker} << entries << '\n';
    return made;
}

// Runs a program with its output read here, returning the lines it printed.
long run_counting_lines(const std::vector<std::string>& argv) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    // Returns an error number rather than setting errno; zero means the child was started.
    const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the read loop, which otherwise would never
    // see the end of the output.
    close(pipe_ends[1]);
    long lines = 0;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) lines += std::count(buffer, buffer + got, '\n');
    close(pipe_ends[0]);
    if (failed != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    // Reading to the end came before the wait, so a child with much output cannot block on a full
    // pipe. A nonzero exit or a signal gives -1, even if lines were printed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? lines : -1;
}

struct tool {
    std::string name;
    std::function<long(const fs::path&)> run; // the number of matches, -1 on failure
};

struct timing {
    double median_ms = 0;
    std::vector<double> runs_ms;
    // From the last timed round only.
    long matches = 0;
};

// The peak is a high-water mark that never falls, so the caller must search the small tree before
// the big one. Linux reports it in KiB.
long peak_rss_kib(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

std::vector<timing> time_tools(const std::vector<tool>& tools, const fs::path& root, int repetitions) {
    std::vector<timing> timings(tools.size());
    // One untimed round so that every tool starts from the same warm cache.
    for (const tool& each : tools) each.run(root);
    for (int round = 0; round < repetitions; ++round) {
        // Each round runs every tool once, so a slow spell of the machine is spread over the tools
        // instead of hitting one.
        for (std::size_t i = 0; i < tools.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            timings[i].matches = tools[i].run(root);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            timings[i].runs_ms.push_back(took.count());
        }
    }
    for (timing& each : timings) {
        std::vector<double> sorted = each.runs_ms;
        std::sort(sorted.begin(), sorted.end());
        // With 9 runs this is index 4, the middle one; with an even number, such as 4, it is index
        // 2, the upper of the two middle ones. The list must not be empty.
        each.median_ms = sorted[sorted.size() / 2];
    }
    return timings;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "kavri-search-bench";
    // Zero, negative or non-numeric input becomes 1, which time_tools needs for its median.
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    fs::create_directories(base);
    const tree small = make_tree(base, "tree-small", 10);
    const tree big = make_tree(base, "tree-big", 40);

    // Memory: the peak of this process before any search, after searching the
    // small tree, and after searching the four times bigger one.
    const long rss_before = peak_rss_kib(RUSAGE_SELF);
    long small_matches = 0;
    long big_matches = 0;
    for (int i = 0; i < 3; ++i)
        small_matches = static_cast<long>(kavri::search_files(needle, {small.root.string()}).size());
    const long rss_small = peak_rss_kib(RUSAGE_SELF);
    for (int i = 0; i < 3; ++i)
        big_matches = static_cast<long>(kavri::search_files(needle, {big.root.string()}).size());
    const long rss_big = peak_rss_kib(RUSAGE_SELF);

    // find matches -iname against the whole base name, hence the stars. No shell is involved, so
    // they reach find unexpanded.
    const std::string pattern = std::string("*") + needle + "*";
    // The order matters: the ratios below take their tools by index, 0 to 3.
    const std::vector<tool> tools{
        {"kavri search_files",
         [](const fs::path& root) {
             return static_cast<long>(kavri::search_files(needle, {root.string()}).size());
         }},
        {"find -iname",
         [&](const fs::path& root) {
             return run_counting_lines({"find", root.string(), "-iname", pattern});
         }},
        {"fdfind",
         [](const fs::path& root) {
             // --unrestricted makes fdfind include hidden and ignored files, without which its
             // work and count would not be comparable with find's.
             return run_counting_lines({"fdfind", "--unrestricted", "--ignore-case", "--fixed-strings",
                                        "--color=never", needle, root.string()});
         }},
        {"fdfind --threads=1",
         [](const fs::path& root) {
             return run_counting_lines({"fdfind", "--unrestricted", "--ignore-case", "--fixed-strings",
                                        "--color=never", "--threads=1", needle, root.string()});
         }},
    };

    std::printf("needle \"%s\", %d timed repetitions after one warm-up round, wall time in ms\n", needle,
                repetitions);
    for (const tree* each : {&small, &big}) {
        const std::vector<timing> timings = time_tools(tools, each->root, repetitions);
        std::printf("\n%s: %ld entries\n", each->root.c_str(), each->entries);
        for (std::size_t i = 0; i < tools.size(); ++i) {
            std::printf("  %-20s median %8.1f  matches %4ld  runs", tools[i].name.c_str(), timings[i].median_ms,
                        timings[i].matches);
            for (double ms : timings[i].runs_ms) std::printf(" %.1f", ms);
            std::printf("\n");
        }
        // Below 1 means search_files had the shorter median.
        std::printf("  ratio kavri/find %.2f, kavri/fdfind %.2f, kavri/fdfind --threads=1 %.2f\n",
                    timings[0].median_ms / timings[1].median_ms, timings[0].median_ms / timings[2].median_ms,
                    timings[0].median_ms / timings[3].median_ms);
    }

    std::printf(
        "\npeak RSS of this process (KiB): before searching %ld, after the small tree (%ld matches) %ld, "
        "after the big tree (%ld matches) %ld\n",
        rss_before, small_matches, rss_small, big_matches, rss_big);
    // Covers the children already waited for, over both trees, and gives the largest single one,
    // not their sum.
    std::printf("peak RSS of the largest child (find or fdfind): %ld KiB\n", peak_rss_kib(RUSAGE_CHILDREN));
    return 0;
}
