// The remote control on Windows: the running program holds a named mutex,
// which tells a later copy that the place is taken, and has a message-only
// window whose class is the application id, which `kavri --toggle` finds
// with FindWindowExW and sends one WM_COPYDATA. The window belongs to the
// main thread, so each request is handled there, as the hotkey is.
#include "platform/remote_control.h"

#include "core/log.h"
#include "core/product.h"
#include "platform/event_loop.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace kavri::platform {
namespace {

// Marks a WM_COPYDATA as one of ours; the data is the request's number.
constexpr ULONG_PTR request_tag = 0x6b617672; // "kavr"
// How long `kavri --toggle` waits for a copy that is busy (a long file
// search holds its main thread) before it gives up.
constexpr UINT answer_wait_ms = 10000;
// How long `kavri --quit` waits for the copy to end: it stops its web view
// and its watchers first.
constexpr DWORD quit_wait_ms = 10000;

struct RemoteControlState {
    std::function<void(RemoteRequest)> on_request;
    HANDLE mutex = nullptr;
    HWND window = nullptr;
    HANDLE owner_wait = nullptr; // while a later copy waits for the first to end
    HANDLE owner = nullptr;      // the process it waits for
    bool holds_place = false;    // this copy holds the mutex
    bool started = false;
};

RemoteControlState& state() {
    static RemoteControlState s;
    return s;
}

std::wstring window_class_name() { return wide_from_utf8(application_id); }

// Session-local, as the windows it stands for are.
std::wstring mutex_name() { return L"Local\\" + window_class_name(); }

std::uint32_t request_number(RemoteRequest request) {
    switch (request) {
    case RemoteRequest::toggle: return 1;
    case RemoteRequest::show: return 2;
    case RemoteRequest::hide: return 3;
    case RemoteRequest::quit: return 4;
    }
    return 1;
}

LRESULT CALLBACK remote_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_COPYDATA) return DefWindowProcW(window, message, wparam, lparam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    std::uint32_t number = 0;
    if (data == nullptr || data->dwData != request_tag || data->cbData != sizeof number) return FALSE;
    std::memcpy(&number, data->lpData, sizeof number);
    for (auto request : {RemoteRequest::toggle, RemoteRequest::show, RemoteRequest::hide, RemoteRequest::quit}) {
        if (request_number(request) != number) continue;
        // The sender waits for the answer, not for the work: answer first.
        ReplyMessage(TRUE);
        if (state().on_request) state().on_request(request);
        return TRUE;
    }
    return FALSE;
}

bool create_remote_window(RemoteControlState& s) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring class_name = window_class_name();
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = remote_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = class_name.c_str();
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        log_warning("kavri --toggle will not reach this copy: " + windows_error_text(GetLastError()));
        return false;
    }
    s.window = CreateWindowExW(0, class_name.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (s.window == nullptr) {
        log_warning("kavri --toggle will not reach this copy: " + windows_error_text(GetLastError()));
        return false;
    }
    return true;
}

// The place belongs to the copy whose main thread holds the mutex; Windows
// lets the next one take it once that process has ended, however it ended.
bool take_the_place(RemoteControlState& s) {
    const DWORD taken = WaitForSingleObject(s.mutex, 0);
    if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) return false;
    s.holds_place = true;
    create_remote_window(s);
    return true;
}

void CALLBACK owner_ended(void*, BOOLEAN);

// A later copy takes the place over when the copy holding it ends, as a
// later owner of the bus name does on Linux. Without the holder's window
// (it is still starting, or it failed to make one) there is nothing to
// wait on, and this copy stays as it is.
void wait_for_the_owner_to_end() {
    const std::wstring class_name = window_class_name();
    HWND owner_window = FindWindowExW(HWND_MESSAGE, nullptr, class_name.c_str(), nullptr);
    DWORD owner_id = 0;
    if (owner_window != nullptr) GetWindowThreadProcessId(owner_window, &owner_id);
    HANDLE owner = owner_id != 0 ? OpenProcess(SYNCHRONIZE, FALSE, owner_id) : nullptr;
    if (owner == nullptr) return;
    auto& s = state();
    if (RegisterWaitForSingleObject(&s.owner_wait, owner, owner_ended, owner, INFINITE, WT_EXECUTEONLYONCE) ==
        FALSE) {
        s.owner_wait = nullptr;
        CloseHandle(owner);
        return;
    }
    s.owner = owner;
}

void CALLBACK owner_ended(void* owner, BOOLEAN) {
    // On a thread of the system's pool: the place is taken on the main thread.
    run_on_main_thread([owner] {
        auto& s = state();
        // Stopped since: the wait and the handle are gone already.
        if (s.owner != owner) return;
        UnregisterWait(s.owner_wait); // it ran, once: this frees it
        s.owner_wait = nullptr;
        s.owner = nullptr;
        CloseHandle(owner);
        if (s.window != nullptr) return;
        if (take_the_place(s))
            log_info(std::string("the copy that ran as ") + application_id +
                     " has ended; kavri --toggle reaches this copy now");
        else
            wait_for_the_owner_to_end(); // a third copy was quicker
    });
}

} // namespace

void start_remote_control(std::function<void(RemoteRequest)> on_request) {
    auto& s = state();
    s.on_request = std::move(on_request);
    if (s.started) return;
    s.started = true;
    s.mutex = CreateMutexW(nullptr, FALSE, mutex_name().c_str());
    if (s.mutex == nullptr) {
        log_warning("kavri --toggle will not reach this copy: " + windows_error_text(GetLastError()));
        return;
    }
    if (take_the_place(s)) return;
    log_info(std::string("another process runs as ") + application_id +
             "; kavri --toggle reaches that one, not this copy");
    wait_for_the_owner_to_end();
}

void stop_remote_control() {
    auto& s = state();
    if (s.owner_wait != nullptr) {
        // Returns once a callback that has begun has ended.
        UnregisterWaitEx(s.owner_wait, INVALID_HANDLE_VALUE);
        CloseHandle(s.owner);
    }
    if (s.window != nullptr) DestroyWindow(s.window);
    if (s.holds_place) ReleaseMutex(s.mutex);
    if (s.mutex != nullptr) CloseHandle(s.mutex);
    s = {};
}

std::expected<void, std::string> send_remote_request(RemoteRequest request) {
    const std::wstring class_name = window_class_name();
    HWND target = FindWindowExW(HWND_MESSAGE, nullptr, class_name.c_str(), nullptr);
    if (target == nullptr)
        return std::unexpected(std::string("no kavri is running (no window of the class ") + application_id +
                               " in this session)");
    DWORD process_id = 0;
    GetWindowThreadProcessId(target, &process_id);
    // Windows lets only the process that had the last input take the
    // foreground: this one, started by the user's shortcut key, passes that
    // on to the copy that shows its window.
    if (request != RemoteRequest::hide && request != RemoteRequest::quit && process_id != 0 &&
        !AllowSetForegroundWindow(process_id))
        log_info("the running kavri may not come to the front: " + windows_error_text(GetLastError()));
    // Opened before asking, so that its end can be waited for.
    const HANDLE process = request == RemoteRequest::quit ? OpenProcess(SYNCHRONIZE, FALSE, process_id) : nullptr;
    const DWORD open_error = process == nullptr ? GetLastError() : 0;
    const auto close_process = [process] {
        if (process != nullptr) CloseHandle(process);
    };
    std::uint32_t number = request_number(request);
    COPYDATASTRUCT data{request_tag, sizeof number, &number};
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                            answer_wait_ms, &answer) == 0) {
        const DWORD error = GetLastError();
        close_process();
        if (error == ERROR_TIMEOUT || error == 0)
            return std::unexpected(std::string("the running kavri did not answer within ") +
                                   std::to_string(answer_wait_ms / 1000) + " seconds");
        return std::unexpected("the running kavri did not take the request: " + windows_error_text(error));
    }
    if (answer != TRUE) {
        close_process();
        return std::unexpected(std::string("the running kavri did not take the request"));
    }
    if (request != RemoteRequest::quit) return {};
    if (process == nullptr)
        return std::unexpected("the running kavri was asked to end, but cannot be watched: " +
                               windows_error_text(open_error));
    const DWORD waited = WaitForSingleObject(process, quit_wait_ms);
    close_process();
    if (waited != WAIT_OBJECT_0)
        return std::unexpected(std::string("the running kavri was asked to end, but still runs after ") +
                               std::to_string(quit_wait_ms / 1000) + " seconds");
    return {};
}

} // namespace kavri::platform
