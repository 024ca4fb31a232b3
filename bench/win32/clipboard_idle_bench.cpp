// What the clipboard watcher costs while nothing is copied: the CPU time of
// the whole process (the watcher thread is its only busy one) over an idle
// span, after the watcher's first look. A watcher that polled would show its
// polls here; for scale, the same span is measured again with a naive
// poller beside it, a thread that opens the clipboard and asks whether it
// holds text every 100 ms. Under wine part of every clipboard call's cost
// falls on the wineserver process, which neither figure includes, and the
// process times tick in 10 ms steps: bench/win32/clipboard_idle also counts
// how often the process's threads woke up, which shows a poll however cheap.
//   cmake -B build-win -DKAVRI_BUILD_BENCH=ON && cmake --build build-win --target clipboard_idle_bench
//   tools/with-display bench/win32/clipboard_idle [SECONDS]
#include "platform/clipboard.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

double process_cpu_ms() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto ms = [](FILETIME t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
               1e4;
    };
    return ms(kernel) + ms(user);
}

// Each phase is announced on stdout, so that bench/win32/clipboard_idle can
// count the process's wake-ups on the host side over the same span.
double idle_cpu_ms(const char* phase, int seconds) {
    std::printf("%s begins\n", phase);
    std::fflush(stdout);
    const double before = process_cpu_ms();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = process_cpu_ms() - before;
    std::printf("%s ends\n", phase);
    std::fflush(stdout);
    return used;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    kavri::ClipboardHistory history;
    auto watcher = kavri::platform::start_clipboard_watcher(history);
    if (!watcher) {
        std::fprintf(stderr, "clipboard_idle_bench: %s\n", watcher.error().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // past the first look
    const double watching = idle_cpu_ms("watcher", seconds);

    std::atomic<bool> stop = false;
    std::atomic<unsigned long> reads = 0;
    std::thread poller([&] {
        while (!stop) {
            if (OpenClipboard(nullptr) != FALSE) {
                IsClipboardFormatAvailable(CF_UNICODETEXT);
                CloseClipboard();
            }
            ++reads;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const double polling = idle_cpu_ms("poller", seconds);
    stop = true;
    poller.join();

    std::printf("watcher idle %d s: %.1f ms CPU (%.3f %%)\n", seconds, watching, watching / (seconds * 10.0));
    std::printf("with a 100 ms poller beside it: %.1f ms CPU over %lu polls\n", polling, reads.load());
    return 0;
}
