// Time of one listing of the open windows with 50 application windows of
// another process on the desktop (the tests' window helper, which also
// makes a few windows that are left out).
//   tools/with-display tools/wine-run build-win/bench/open_windows_bench.exe [WINDOWS] [ROUNDS]
// The helper is found at ..\tests\kavri_window_helper.exe from the bench.
#include "platform/window_list.h"

#include "helper_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double percentile_ms(std::vector<double> samples, double p) {
    std::ranges::sort(samples);
    return samples[static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1))];
}

std::vector<double> time_rounds(int rounds) {
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        const auto start = clock_type::now();
        (void)kavri::platform::list_open_windows();
        samples.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
    }
    return samples;
}

} // namespace

int main(int argc, char** argv) {
    const int windows = argc > 1 ? std::atoi(argv[1]) : 50;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
    // The helper always makes six listed windows of its own.
    const int extra = std::max(windows - 6, 0);

    kavri::test::ScratchFolder scratch;
    const auto report = scratch.path / L"windows.txt";
    const auto helper_program = kavri::test::beside_this_program(L"..\\tests\\kavri_window_helper.exe");
    kavri::test::ChildProcess helper(helper_program,
                                     L"\"" + report.wstring() + L"\" bench " + std::to_wstring(extra));
    if (!helper.started || !kavri::test::wait_for_file(report, std::chrono::seconds(60))) {
        std::fprintf(stderr, "the window helper did not start (%s)\n", helper_program.string().c_str());
        return 1;
    }
    const auto listed = kavri::platform::list_open_windows();
    if (!listed) {
        std::fprintf(stderr, "%s\n", listed.error().c_str());
        return 1;
    }
    const auto of_helper = std::ranges::count_if(
        *listed, [](const kavri::OpenWindowInfo& w) { return w.app_name == "kavri_window_helper"; });

    (void)time_rounds(10);
    const auto samples = time_rounds(rounds);
    std::printf("windows listed: %zu (%td of the helper)\n", listed->size(), of_helper);
    std::printf("list_open_windows: median %.3f ms, p90 %.3f ms, max %.3f ms (%d rounds)\n",
                percentile_ms(samples, 0.5), percentile_ms(samples, 0.9), percentile_ms(samples, 1.0), rounds);
    return 0;
}
