// The launcher window "main": a top-level window without a frame that
// holds the web view (web_view_win32.cpp), placed, sized and iconed as the
// program's only window.
#include "platform/win32/launcher_window_win32.h"

#include "core/log.h"
#include "platform/event_loop.h"
#include "platform/win32/shell_icon_win32.h"
#include "platform/win32/web_view_win32.h"
#include "platform/win32/window_icon_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <dwmapi.h>

#include <optional>
#include <string>
#include <utility>

namespace kavri::platform {

namespace {

constexpr wchar_t window_class[] = L"kavri launcher";
constexpr int logical_width = 1100;
constexpr int logical_height = 700;

struct LauncherWindowState {
    HWND window = nullptr;
    HICON big_icon = nullptr;
    HICON small_icon = nullptr;
};

LauncherWindowState& state() {
    static LauncherWindowState s;
    return s;
}

RECT client_rect(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

void set_icons(HWND window) {
    auto& s = state();
    s.big_icon = icon_from_window_icon_pixels(GetSystemMetrics(SM_CXICON));
    s.small_icon = icon_from_window_icon_pixels(GetSystemMetrics(SM_CXSMICON));
    if (s.big_icon == nullptr || s.small_icon == nullptr)
        log_warning("the launcher window has no icon: " + windows_error_text(GetLastError()));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(s.big_icon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(s.small_icon));
}

// 1100 by 700 logical pixels at the DPI of the monitor the window is on,
// centred in the work area of the monitor that has the pointer.
void place_window(HWND window) {
    POINT cursor{};
    GetCursorPos(&cursor);
    MONITORINFO monitor{.cbSize = sizeof(MONITORINFO), .rcMonitor = {}, .rcWork = {}, .dwFlags = 0};
    GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    // First onto that monitor, so that the window takes its DPI ...
    SetWindowPos(window, nullptr, work.left, work.top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    const UINT dpi = GetDpiForWindow(window);
    set_row_icon_dpi(dpi);
    const int width = MulDiv(logical_width, static_cast<int>(dpi), 96);
    const int height = MulDiv(logical_height, static_cast<int>(dpi), 96);
    // ... then to its size, in the middle.
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// With the frame taken away the desktop draws no shadow; a client area
// that reaches one pixel into the frame brings it back.
void keep_drop_shadow(HWND window) {
    const MARGINS margins{0, 0, 1, 0};
    if (const HRESULT result = DwmExtendFrameIntoClientArea(window, &margins); FAILED(result))
        log_info("the launcher window has no drop shadow: " + windows_error_text(static_cast<DWORD>(result)));
}

// The frame style keeps what a frame gives (resizing, maximizing, snapping,
// the shadow, the system menu) while WM_NCCALCSIZE gives its whole area to
// the client, so no title bar or border is drawn.
LRESULT frameless_client_area(HWND window, WPARAM wparam, LPARAM lparam) {
    if (wparam == FALSE) return DefWindowProcW(window, WM_NCCALCSIZE, wparam, lparam);
    if (IsZoomed(window) != FALSE) {
        // A maximized frame hangs over the monitor's edges by its own width.
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
        MONITORINFO monitor{.cbSize = sizeof(MONITORINFO), .rcMonitor = {}, .rcWork = {}, .dwFlags = 0};
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) != FALSE)
            params->rgrc[0] = monitor.rcWork;
    }
    return 0;
}

LRESULT CALLBACK launcher_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (handle_launcher_view_message(message, wparam)) return 0;
    WebView* view = launcher_view();
    switch (message) {
    case WM_NCCALCSIZE: return frameless_client_area(window, wparam, lparam);
    case WM_SIZE:
        if (view != nullptr) {
            view->set_bounds(client_rect(window));
            view->set_visible(wparam != SIZE_MINIMIZED && IsWindowVisible(window) != FALSE);
        }
        return 0;
    case WM_MOVE:
        if (view != nullptr) view->parent_moved();
        return 0;
    case WM_SHOWWINDOW:
        if (view != nullptr) view->set_visible(wparam != FALSE && IsIconic(window) == FALSE);
        break;
    // The view holds the keyboard focus inside the window, so the page sees
    // window focus and blur whenever the window gains or loses it.
    case WM_SETFOCUS:
        if (view != nullptr) view->focus();
        return 0;
    case WM_DPICHANGED: {
        // Rows' icons are made for the new monitor's scale from now on.
        set_row_icon_dpi(LOWORD(wparam));
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    // Alt+F4, the system menu's Close, and taskkill's polite request: the
    // launcher window is the program's only window, so closing it ends the
    // program. The window stays until then, for whatever runs on the way out.
    case WM_CLOSE: exit_event_loop(0); return 0;
    case WM_DESTROY:
        // The view's window is a child: it goes with this one.
        release_launcher_view();
        state().window = nullptr;
        return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool register_window_class() {
    WNDCLASSEXW klass{};
    klass.cbSize = sizeof klass;
    klass.lpfnWndProc = launcher_window_procedure;
    klass.hInstance = GetModuleHandleW(nullptr);
    klass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    klass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    klass.lpszClassName = window_class;
    return RegisterClassExW(&klass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void release_icons() {
    auto& s = state();
    if (s.big_icon != nullptr) DestroyIcon(s.big_icon);
    if (s.small_icon != nullptr) DestroyIcon(s.small_icon);
    s.big_icon = nullptr;
    s.small_icon = nullptr;
}

} // namespace

std::expected<void, std::string> create_launcher_window_from(BridgeHandler handler, LauncherWindowParts parts) {
    auto& s = state();
    if (s.window != nullptr) return std::unexpected(std::string("the launcher window exists already"));
    if (!register_window_class())
        return std::unexpected("the launcher window cannot be made: " + windows_error_text(GetLastError()));
    // WS_EX_APPWINDOW: a taskbar button while shown, even without a caption.
    HWND window =
        CreateWindowExW(WS_EX_APPWINDOW, window_class, L"Kavri",
                        WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0,
                        logical_width, logical_height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr)
        return std::unexpected("the launcher window cannot be made: " + windows_error_text(GetLastError()));
    s.window = window;
    // The frame change makes Windows ask WM_NCCALCSIZE again.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    place_window(window);
    set_icons(window);
    keep_drop_shadow(window);

    auto made = start_launcher_view(window, std::move(handler), std::move(parts));
    if (!made) {
        destroy_launcher_window();
        return made;
    }
    return {};
}

void destroy_launcher_window() {
    auto& s = state();
    if (s.window != nullptr) {
        DestroyWindow(s.window);
    }
    release_icons();
    forget_launcher_view();
}

HWND launcher_window_handle() { return state().window; }

bool launcher_window_exists() { return state().window != nullptr; }

// A minimized window counts as shown, as an iconified one does on X11: the
// toggle hides it.
std::optional<bool> launcher_window_visible() {
    if (state().window == nullptr) return std::nullopt;
    return IsWindowVisible(state().window) != FALSE;
}

bool show_launcher_window() {
    HWND window = state().window;
    if (window == nullptr) return false;
    load_waiting_page_now();
    ShowWindow(window, IsIconic(window) != FALSE ? SW_RESTORE : SW_SHOW);
    return IsWindowVisible(window) != FALSE;
}

bool hide_launcher_window() {
    HWND window = state().window;
    if (window == nullptr) return false;
    ShowWindow(window, SW_HIDE);
    return IsWindowVisible(window) == FALSE;
}

// Shown, in front and with the keyboard focus, as presenting a window does
// on X11. Windows lets a program take the foreground only while it has the
// right to: the hotkey's WM_HOTKEY and a click on the tray icon give it.
bool focus_launcher_window(UserEventTime) {
    auto& s = state();
    if (s.window == nullptr) return false;
    show_launcher_window();
    const bool foreground = SetForegroundWindow(s.window) != FALSE;
    if (WebView* view = launcher_view()) view->focus();
    return foreground;
}

} // namespace kavri::platform
