// The main thread's Win32 message loop. The backend's hidden window carries
// the loop's own messages: a wake-up for the tasks other threads post, an
// exit asked for off the main thread, and the end of the session.
#include "platform/event_loop.h"

#include "core/log.h"
#include "core/product.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/console_text_win32.h"
#include "platform/win32/log_file_win32.h"
#include "platform/win32/message_window_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <ole2.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace kavri::platform {
namespace {

// Static objects are made before main() runs, on the thread that runs it.
const DWORD main_thread_id = GetCurrentThreadId();

bool on_main_thread() { return GetCurrentThreadId() == main_thread_id; }

struct EventLoopState {
    // Main thread only.
    bool running = false;
    bool exit_pending = false; // asked for before the run that it ends
    bool quit_posted = false;  // asked for during this run
    int exit_code = 0;
    bool in_user_message = false;

    // Set by init_desktop, the window last: a thread that sees the window
    // sees the message ids too.
    UINT run_tasks_message = 0;
    UINT exit_message = 0;
    std::atomic<HWND> window = nullptr;

    std::mutex tasks_mutex;
    std::deque<std::function<void()>> tasks; // guarded by tasks_mutex
    bool wake_posted = false;                // guarded by tasks_mutex
};

EventLoopState& state() {
    static EventLoopState s;
    return s;
}

void post_wake(EventLoopState& s) {
    const HWND window = s.window.load();
    if (window != nullptr && PostMessageW(window, s.run_tasks_message, 0, 0) != 0) return;
    if (window != nullptr)
        log_error("a task for the main thread is waiting: " + windows_error_text(GetLastError()));
    // Without a wake-up on its way the next post (or the next run) tries again.
    const std::lock_guard lock(s.tasks_mutex);
    s.wake_posted = false;
}

// One wake-up runs every task that is waiting, one at a time and outside
// the lock, so that a task may post more. After an exit has been asked for,
// the rest stay for the next run, as they would on the other desktops.
// Once the last one is taken, the next post sends a new wake-up: a task
// that runs a loop of its own (a menu, a dialog) must not hold back the
// tasks posted meanwhile, which that loop then runs.
LRESULT run_posted_tasks(WPARAM, LPARAM) {
    auto& s = state();
    // A task is no user event: it must not take the time of the message
    // that happens to be the thread's last.
    const bool outer = std::exchange(s.in_user_message, false);
    for (;;) {
        std::function<void()> task;
        {
            const std::lock_guard lock(s.tasks_mutex);
            if (s.quit_posted) break; // the next run wakes the rest
            if (s.tasks.empty()) {
                s.wake_posted = false;
                break;
            }
            task = std::move(s.tasks.front());
            s.tasks.pop_front();
            if (s.tasks.empty()) s.wake_posted = false;
        }
        // An exception would leave through the window procedure, which
        // Windows does not let it cross: the program would end.
        try {
            task();
        } catch (const std::exception& error) {
            log_error(std::string("a task of the main thread failed: ") + error.what());
        } catch (...) {
            log_error("a task of the main thread failed");
        }
    }
    s.in_user_message = outer;
    return 0;
}

LRESULT exit_from_other_thread(WPARAM code, LPARAM) {
    exit_event_loop(static_cast<int>(code));
    return 0;
}

// The session ends only once every program has agreed and WM_ENDSESSION
// says so: the query is answered yes (nothing here is left unsaved) and
// the loop ends on the end itself, not when another program may still
// cancel it.
LRESULT agree_to_end_session(WPARAM, LPARAM) { return TRUE; }

LRESULT on_end_session(WPARAM ending, LPARAM) {
    if (ending != FALSE) exit_event_loop(0);
    return 0;
}

// What taskkill without /F sends each top-level window of the process:
// Windows' polite request to stop.
LRESULT on_close_request(WPARAM, LPARAM) {
    exit_event_loop(0);
    return 0;
}

// Ctrl+C and Ctrl+Break in the console the program was started from, and
// that console being closed. The handler runs on a thread of its own.
BOOL WINAPI on_console_control(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: exit_event_loop(0); return TRUE;
    case CTRL_CLOSE_EVENT:
        exit_event_loop(0);
        // Windows ends the process as soon as this returns; staying here
        // gives the main thread the few seconds Windows allows to leave the
        // loop and exit on its own.
        Sleep(INFINITE);
        return TRUE;
    default: return FALSE;
    }
}

// The C runtime's signals: raise(), and the runtime's own handling of
// Ctrl+C where it comes first. On Windows a handler never interrupts a
// thread: it runs inside raise() or on the console's thread, so it may
// call what any thread may call.
extern "C" void on_stop_signal(int signal) {
    std::signal(signal, on_stop_signal); // the runtime resets it to the default before each call
    exit_event_loop(0);
}

void show_startup_failure(std::string_view text) {
    const std::wstring message = wide_from_utf8(text);
    const std::wstring caption = wide_from_utf8(product_name);
    if (MessageBoxW(nullptr, message.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND) == 0)
        log_error("the message box cannot be shown: " + windows_error_text(GetLastError()));
}

} // namespace

// A window program gets no console: started from one without redirection,
// its messages (--help, --version, a refused --toggle, why it cannot start)
// would reach nobody. Streams the caller redirected are kept as they are.
// Started from Explorer, a shortcut, the Run key or an installer, nobody
// reads stderr: every log line also goes to the log file, and a failure that
// ends start-up is shown in a message box as well.
void connect_standard_streams() {
    start_log_file();
    set_console_writer(write_console_text);
    const auto unset = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    const bool out_unset = unset(STD_OUTPUT_HANDLE);
    const bool err_unset = unset(STD_ERROR_HANDLE);
    if (!out_unset && !err_unset) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (err_unset) set_startup_failure_notice(show_startup_failure);
        return;
    }
    if (out_unset && std::freopen("CONOUT$", "w", stdout) == nullptr)
        log_warning("standard output cannot reach the console of the program that started kavri");
    if (err_unset && std::freopen("CONOUT$", "w", stderr) == nullptr)
        log_warning("standard error cannot reach the console of the program that started kavri");
}

bool init_desktop(int&, char**&) {
    auto& s = state();
    if (s.window.load() != nullptr) return true;
    // A single-threaded apartment with OLE on the thread that owns the
    // windows: the web view requires it, and so do drag and drop and the
    // shell's dialogs.
    if (const HRESULT ole = OleInitialize(nullptr); FAILED(ole)) {
        report_startup_failure("COM cannot be initialised: " + windows_error_text(static_cast<DWORD>(ole)));
        return false;
    }
    if (!create_message_window()) {
        report_startup_failure("the program's hidden window cannot be created");
        return false;
    }
    s.run_tasks_message = new_message_id();
    s.exit_message = new_message_id();
    set_message_handler(s.run_tasks_message, run_posted_tasks);
    set_message_handler(s.exit_message, exit_from_other_thread);
    s.window = message_window();
    return true;
}

int run_event_loop() {
    auto& s = state();
    if (s.exit_pending) {
        s.exit_pending = false;
        return s.exit_code;
    }
    s.running = true;
    bool tasks_wait = false;
    {
        // Tasks left by an earlier run, or posted before there was a window.
        const std::lock_guard lock(s.tasks_mutex);
        tasks_wait = !s.tasks.empty();
        s.wake_posted = tasks_wait;
    }
    if (tasks_wait) post_wake(s);

    int code = 0;
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) { // WM_QUIT, from exit_event_loop or from anyone
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            log_error("the message loop stopped: " + windows_error_text(GetLastError()));
            code = 1;
            break;
        }
        TranslateMessage(&message);
        const bool outer = std::exchange(s.in_user_message, true);
        DispatchMessageW(&message);
        s.in_user_message = outer;
    }
    s.running = false;
    s.quit_posted = false;
    return code;
}

void exit_event_loop(int code) {
    auto& s = state();
    if (!on_main_thread()) {
        const HWND window = s.window.load();
        if (window == nullptr || PostMessageW(window, s.exit_message, static_cast<WPARAM>(code), 0) == 0)
            log_error("an exit asked for from another thread cannot reach the main thread");
        return;
    }
    s.exit_code = code;
    if (!s.running) {
        s.exit_pending = true;
        return;
    }
    // WM_QUIT, rather than a flag the loop looks at, also ends the modal
    // loops of menus and dialogs, which post it on to this loop. Windows
    // keeps one quit per thread, so two exits in one run end only that run.
    PostQuitMessage(code);
    s.quit_posted = true;
}

void run_on_main_thread_later(std::function<void()> task) {
    auto& s = state();
    bool wake = false;
    {
        const std::lock_guard lock(s.tasks_mutex);
        s.tasks.push_back(std::move(task));
        wake = !std::exchange(s.wake_posted, true);
    }
    if (wake) post_wake(s);
}

void run_on_main_thread(std::function<void()> task) {
    if (on_main_thread()) {
        task();
        return;
    }
    run_on_main_thread_later(std::move(task));
}

void exit_on_stop_signals() {
    if (SetConsoleCtrlHandler(on_console_control, TRUE) == 0)
        log_warning("console stop events cannot be caught: " + windows_error_text(GetLastError()));
    for (int signal : {SIGINT, SIGTERM, SIGBREAK}) std::signal(signal, on_stop_signal);
    set_message_handler(WM_QUERYENDSESSION, agree_to_end_session);
    set_message_handler(WM_ENDSESSION, on_end_session);
    set_message_handler(WM_CLOSE, on_close_request);
}

void shutdown_desktop() {
    auto& s = state();
    if (s.window.load() == nullptr) return;
    if (SetConsoleCtrlHandler(on_console_control, FALSE) == 0)
        log_info("the console stop events were not caught: " + windows_error_text(GetLastError()));
    for (int signal : {SIGINT, SIGTERM, SIGBREAK}) std::signal(signal, SIG_DFL);
    for (UINT message : {static_cast<UINT>(WM_QUERYENDSESSION), static_cast<UINT>(WM_ENDSESSION),
                         static_cast<UINT>(WM_CLOSE), s.run_tasks_message, s.exit_message})
        set_message_handler(message, nullptr);
    // Tasks posted from now on wait for a window made by a later init_desktop.
    s.window = nullptr;
    destroy_message_window();
    OleUninitialize();
}

UserEventTime current_event_time() {
    if (!on_main_thread() || !state().in_user_message) return 0;
    return static_cast<UserEventTime>(GetMessageTime());
}

} // namespace kavri::platform
