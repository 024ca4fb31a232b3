// A program of the event-loop tests that needs a console of its own: it
// sends Ctrl+C to its console while its loop runs, and exits with 42 when
// the loop returned 0.   kavri_win32_stop_probe ctrl-c | ctrl-c-unhandled
#include "event_loop.h"

#include <windows.h>

#include <cstdio>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    if (!kavri::platform::init_desktop(argc, argv)) return 10;
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "ctrl-c")
        kavri::platform::exit_on_stop_signals();
    else if (mode != "ctrl-c-unhandled")
        return 11;
    std::thread([] {
        Sleep(100);
        if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) == 0) ExitProcess(12);
        Sleep(15000);
        ExitProcess(13); // the loop never ended
    }).detach();
    return kavri::platform::run_event_loop() == 0 ? 42 : 14;
}
