#include "platform/win32/message_window_win32.h"

#include "core/log.h"
#include "platform/win32/windows_error_win32.h"

#include <atomic>
#include <unordered_map>

namespace kavri::platform {
namespace {

struct MessageWindowState {
    HWND window = nullptr;
    std::unordered_map<UINT, MessageHandler> handlers;
};

MessageWindowState& state() {
    static MessageWindowState s;
    return s;
}

LRESULT CALLBACK message_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto& handlers = state().handlers;
    if (auto it = handlers.find(message); it != handlers.end()) {
        // A copy: the handler may replace or remove itself while it runs.
        const MessageHandler handler = it->second;
        return handler(wparam, lparam);
    }
    // The default would destroy the window, and every service with it:
    // a WM_CLOSE from outside (taskkill) is the event loop's to answer.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

bool create_message_window() {
    auto& s = state();
    if (s.window != nullptr) return true;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = message_window_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"kavri.messages";
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        log_error("the backend's message window class cannot be registered: " + windows_error_text(GetLastError()));
        return false;
    }
    // Never shown; a tool window stays out of the taskbar and Alt+Tab even
    // if something shows it by mistake.
    s.window = CreateWindowExW(WS_EX_TOOLWINDOW, window_class.lpszClassName, L"kavri", WS_POPUP, 0, 0, 0, 0,
                               nullptr, nullptr, instance, nullptr);
    if (s.window == nullptr) {
        log_error("the backend's message window cannot be created: " + windows_error_text(GetLastError()));
        return false;
    }
    return true;
}

void destroy_message_window() {
    auto& s = state();
    if (s.window != nullptr && DestroyWindow(s.window) == FALSE)
        log_warning("the backend's message window cannot be destroyed: " + windows_error_text(GetLastError()));
    s.window = nullptr;
}

HWND message_window() { return state().window; }

void set_message_handler(UINT message, MessageHandler handler) {
    auto& handlers = state().handlers;
    if (handler)
        handlers.insert_or_assign(message, std::move(handler));
    else
        handlers.erase(message);
}

UINT new_message_id() {
    static std::atomic<UINT> next = WM_APP;
    return next++;
}

} // namespace kavri::platform
