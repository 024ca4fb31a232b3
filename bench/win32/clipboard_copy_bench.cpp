// A text copied in another program, until it is in the clipboard history:
// the watcher of the Windows backend runs as in the program, and a thread
// with its own window puts a new text on the clipboard the way any program
// does (OpenClipboard, EmptyClipboard, SetClipboardData), COPIES times some
// 300 ms apart. The time from just before OpenClipboard to the history's
// new version is taken per copy (the history is looked at every ~1 ms,
// which is wine's timer step); the median, p90 and max are printed, and the
// CPU the process used while nothing was copied. Nothing is asserted.
//   cmake -B build-win -DKAVRI_BUILD_BENCH=ON && cmake --build build-win --target clipboard_copy_bench
//   tools/with-display tools/wine-run build-win/bench/clipboard_copy_bench.exe [COPIES]
#include "core/clipboard_history.h"
#include "platform/clipboard.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double process_cpu_ms() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto ms = [](FILETIME t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
               1e4;
    };
    return ms(kernel) + ms(user);
}

// Puts `text` on the clipboard as its owner `window`; false when it could not.
bool copy_text(HWND window, const std::wstring& text) {
    if (OpenClipboard(window) == FALSE) return false;
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool placed = false;
    if (memory != nullptr) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!placed) GlobalFree(memory);
    }
    CloseClipboard();
    return placed;
}

double at_fraction(const std::vector<double>& sorted, double q) {
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::atoi(argv[1]) : 30;
    kavri::ClipboardHistory history;
    auto watcher = kavri::platform::start_clipboard_watcher(history);
    if (!watcher) {
        std::fprintf(stderr, "clipboard_copy_bench: %s\n", watcher.error().c_str());
        return 1;
    }
    // Past the watcher's first look, then a quiet span for its idle cost.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double cpu_before = process_cpu_ms();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double idle_cpu = process_cpu_ms() - cpu_before;

    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (owner == nullptr) {
        std::fprintf(stderr, "clipboard_copy_bench: no window to own the clipboard\n");
        return 1;
    }
    std::vector<double> latencies;
    int missed = 0;
    for (int i = 0; i < copies; ++i) {
        const std::uint32_t known = kavri::clipboard_history_since(history, 0).version;
        const std::wstring text = L"copied text " + std::to_wstring(i) + L" " + std::to_wstring(GetTickCount());
        const auto start = Clock::now();
        if (!copy_text(owner, text)) {
            std::fprintf(stderr, "clipboard_copy_bench: copy %d could not be placed\n", i);
            ++missed;
            continue;
        }
        bool seen = false;
        while (ms_since(start) < 3000) {
            if (kavri::clipboard_history_since(history, known).version != known) {
                seen = true;
                break;
            }
            Sleep(1);
        }
        if (seen)
            latencies.push_back(ms_since(start));
        else
            ++missed;
        Sleep(300 + static_cast<DWORD>(i % 4) * 100);
    }
    DestroyWindow(owner);
    if (latencies.empty()) {
        std::fprintf(stderr, "clipboard_copy_bench: no copy reached the history\n");
        return 1;
    }
    std::ranges::sort(latencies);
    const double median = latencies.size() % 2
                              ? latencies[latencies.size() / 2]
                              : (latencies[latencies.size() / 2 - 1] + latencies[latencies.size() / 2]) / 2;
    std::printf("copy -> in the history, %zu of %d copies (%d missed): median %.1f ms, p90 %.1f, max %.1f\n",
                latencies.size(), copies, missed, median, at_fraction(latencies, 0.9), latencies.back());
    std::printf("CPU of the process in 3 s with nothing copied: %.1f ms\n", idle_cpu);
    return 0;
}
