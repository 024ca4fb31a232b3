// A program of the event-loop tests that is stopped from outside, and exits
// with 42 when its loop returned 0.
//   kavri_win32_stop_probe ctrl-c | ctrl-c-unhandled   sends Ctrl+C to its
//     console (start it with one of its own) while its loop runs
//   kavri_win32_stop_probe wait   runs its loop until stopped; the event
//     "kavri stop probe <process id>" is set when it is about to run
#include "platform/event_loop.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    if (!kavri::platform::init_desktop(argc, argv)) return 10;
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode != "ctrl-c-unhandled") kavri::platform::exit_on_stop_signals();
    if (mode == "ctrl-c" || mode == "ctrl-c-unhandled") {
        std::thread([] {
            Sleep(100);
            if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) == 0) ExitProcess(12);
        }).detach();
    } else if (mode != "wait") {
        return 11;
    }
    std::thread([] {
        Sleep(20000);
        ExitProcess(13); // the loop never ended
    }).detach();
    const std::wstring ready = L"kavri stop probe " + std::to_wstring(GetCurrentProcessId());
    CreateEventW(nullptr, TRUE, TRUE, ready.c_str());
    return kavri::platform::run_event_loop() == 0 ? 42 : 14;
}
