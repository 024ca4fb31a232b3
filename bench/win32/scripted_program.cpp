// The whole Windows program with the scripted view in place of WebView2,
// which has no runtime under wine, for bench/win32/wine_program. Defining
// create_launcher_window here keeps the program's WebView2 version of it
// out of the link; the rest is the program as built: its start-up, command
// table, hotkey, tray and clipboard.
//   scripted_program.exe [PROGRAM OPTIONS]   the program; the window shows and hides
//   scripted_program.exe --stop-at-view      prints the time from the process's
//       start until the window asks for its view, then stops there as on a
//       machine without the runtime
//   scripted_program.exe --focus-holder      a small window that only holds the
//       focus: wine sees keys only while a window of its own has the X focus
#include "app/application.h"
#include "core/page_assets.h"
#include "platform/launcher_window.h"
#include "platform/win32/launcher_window_win32.h"
#include "scripted_web_view.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace {

bool stop_at_view = false;

// Milliseconds since the system made this process.
double ms_since_process_start() {
    FILETIME created{}, exited{}, kernel{}, user{}, now{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = [](FILETIME t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(now) - ticks(created)) / 10'000.0; // 100 ns ticks
}

int hold_the_focus() {
    HWND window = CreateWindowExW(0, L"STATIC", L"kavri bench focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 500,
                                  200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return 1;
    SetForegroundWindow(window);
    std::printf("focus holder up\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

} // namespace

namespace kavri::platform {

std::expected<void, std::string> create_launcher_window(BridgeHandler handler) {
    static test::ScriptedViews views;
    auto scripted = views.factory();
    return create_launcher_window_from(
        std::move(handler),
        {.make_view = [scripted](HWND parent, std::string_view origin,
                                 WebViewEvents events) -> std::expected<std::unique_ptr<WebView>, std::string> {
             if (stop_at_view) {
                 std::printf("view asked for %.1f ms after the process started\n", ms_since_process_start());
                 std::fflush(stdout);
                 return std::unexpected(std::string("stopped where the web view would be made"));
             }
             return scripted(parent, origin, std::move(events));
         },
         .open_link = [](std::string_view address) -> std::expected<void, std::string> {
             return std::unexpected("the bench opens no links: " + std::string(address));
         },
         .assets = page_assets()});
}

} // namespace kavri::platform

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--focus-holder") == 0) return hold_the_focus();
    if (argc >= 2 && std::strcmp(argv[1], "--stop-at-view") == 0) {
        stop_at_view = true;
        argv[1] = argv[0]; // the program sees its own options only
        ++argv;
        --argc;
    }
    return kavri::run_application(argc, argv);
}
