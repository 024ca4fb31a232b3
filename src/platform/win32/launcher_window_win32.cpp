// The launcher window "main": a top-level window without a frame that
// holds the web view, and the rules the view is held to: the page is served
// from the built-in assets under its own origin, only that origin reaches
// the bridge, the view never leaves it, and links for the outside world go
// to the desktop's handler.
#include "launcher_window_win32.h"

#include "desktop_notification.h"
#include "event_loop.h"
#include "json_text.h"
#include "launcher_screenshot_win32.h"
#include "link_policy.h"
#include "log.h"
#include "page_bridge.h"
#include "page_bridge_channel.h"
#include "page_recovery.h"
#include "row_icon_png_win32.h"
#include "row_icons.h"
#include "wide_text.h"
#include "window_icon_win32.h"
#include "windows_error_win32.h"

#include <dwmapi.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavri::platform {

namespace {

constexpr wchar_t window_class[] = L"kavri launcher";
constexpr int logical_width = 1100;
constexpr int logical_height = 700;

// Messages the window sends itself, so that work asked for inside one of
// the view's callbacks runs after the view has returned from it.
constexpr UINT replace_view_message = WM_APP + 1;

// The view comes up asynchronously; a runtime that is installed but broken
// says so only then. Start-up waits this long at most.
constexpr UINT creation_timer = 1;
constexpr UINT creation_timeout_ms = 60'000;

// A restart put off after many deaths in a row (page_recovery.h).
constexpr UINT restart_timer = 2;

struct LauncherWindowState {
    HWND window = nullptr;
    HICON big_icon = nullptr;
    HICON small_icon = nullptr;
    BridgeHandler handler;
    LauncherWindowParts parts;
    std::unique_ptr<WebView> view;
    // Answers and events of a view that has been replaced are dropped.
    unsigned view_generation = 0;
    std::optional<std::expected<void, std::string>> created;
    bool page_loaded = false;
    std::vector<std::function<void()>> on_loaded;
    PageRecovery recovery;
    // A restart waiting for its time or for the window to be shown; a new
    // view when any of the deaths it answers was the browser's.
    bool restart_waiting = false;
    bool restart_needs_new_view = false;
};

LauncherWindowState& state() {
    static LauncherWindowState s;
    return s;
}

// --- The page's files ----------------------------------------------------------

// The path of an address of the origin, with its leading "/", without the
// query or fragment, which no asset's name carries.
std::string request_path(std::string_view address) {
    std::string_view rest = address.substr(win32_page_origin.size() - 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    return std::string(rest);
}

WebResource not_found(std::string text) {
    return {.status = 404,
            .reason = "Not Found",
            .headers = {{"Content-Type", "text/plain; charset=utf-8"}},
            .body = std::move(text)};
}

// A row's icon: made from the pixels the window list keeps the first time
// it is asked for (a small PNG, well under a millisecond), then from the
// cache. A path names one icon for good, so the page may keep it.
WebResource serve_row_icon(const std::string& key) {
    auto png = cached_row_icon(key);
    if (!png) {
        const auto source = row_icon_source(key);
        if (!source || row_icon_failed(key)) return not_found("no icon " + key);
        auto made = png_of_argb(source->pixels);
        if (!made) {
            log_info("no icon for a row: " + made.error());
            mark_row_icon_failed(key);
            return not_found(made.error());
        }
        cache_row_icon(key, *made);
        png = std::move(*made);
    }
    return {.status = 200,
            .reason = "OK",
            .headers = {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=31536000, immutable"}},
            .body = std::move(*png)};
}

WebResource serve_asset(std::string_view address) {
    if (!on_app_origin(address, win32_page_origin))
        return not_found("not an address of the page: " + std::string(address));
    if (auto icon = row_icon_key(request_path(address))) return serve_row_icon(*icon);
    auto asset = resolve_page_asset(state().parts.assets, request_path(address));
    if (!asset) return not_found(asset.error());
    auto bytes = decompress_page_asset(**asset);
    if (!bytes) {
        log_error("the page's file " + std::string((*asset)->key) + " cannot be served: " + bytes.error());
        return {.status = 500, .reason = "Internal Server Error", .headers = {}, .body = bytes.error()};
    }
    // The page holds the bridge, so nothing from anywhere else may run in
    // it or be sent anywhere from it.
    static const std::string policy = page_content_security_policy(page_inline_script_hashes());
    return {.status = 200,
            .reason = "OK",
            .headers = {{"Content-Type", std::string(content_type_for((*asset)->key))},
                        {"Content-Security-Policy", policy}},
            .body = std::move(*bytes)};
}

// --- The page's calls to the host ------------------------------------------------

void post_to_page(unsigned generation, const std::string& json) {
    auto& s = state();
    if (s.view == nullptr || s.view_generation != generation) {
        log_info("an answer for a page that has been loaded again is dropped");
        return;
    }
    s.view->post_json(json);
}

BridgeReply reply_for(std::uint64_t id) {
    const unsigned generation = state().view_generation;
    return [generation, id](std::expected<std::string, std::string> answer) {
        post_to_page(generation, channel_answer_json(id, answer));
    };
}

// The screenshot's question to the page comes back on the same channel,
// looked for only in what is not a call.
bool is_settle_answer(const std::string& json) {
    auto message = parse_strict_json(json);
    if (!message || !message->is_object()) return false;
    const auto settled = message->find("settled");
    if (settled == message->end()) return false;
    const auto error = message->find("error");
    report_page_settled(*settled, error != message->end() && error->is_string()
                                      ? std::optional<std::string>(error->get<std::string>())
                                      : std::nullopt);
    return true;
}

void on_page_message(const std::string& source, const std::string& json) {
    // Navigation never leaves the page's origin, so this only matters if some
    // other document ever got into the view: it gets no host access.
    if (!on_app_origin(source, win32_page_origin)) {
        log_warning("a message from " + source + " is not for the host; only the page may call it");
        return;
    }
    auto call = decode_channel_call(json);
    if (call) {
        state().handler(std::move(call->message), reply_for(call->id));
        return;
    }
    if (!is_settle_answer(json)) log_warning("the page sent a message the host does not know: " + call.error());
}

// --- Navigation ----------------------------------------------------------------------

bool allow_navigation(const WebNavigation& navigation) {
    return on_app_origin(navigation.address, win32_page_origin);
}

// WebView2 tells whether the user asked for the new window, not which
// button or keys did it, so a user's new window counts as a primary click
// on a link with target "_blank".
void on_new_window(const WebNewWindow& request) {
    const LinkActivation link{
        .address = request.address,
        .user_gesture = request.user_initiated,
        .link_clicked = request.user_initiated,
        .mouse_button = 1,
        .ctrl_or_shift = false,
        .alt_or_meta = false,
        .new_window = true,
        .target_blank = true,
    };
    // The page's own addresses are https too, but no browser has them.
    if (on_app_origin(request.address, win32_page_origin) || !wants_default_handler(link)) return;
    if (auto opened = state().parts.open_link(request.address); !opened)
        log_warning("the link " + request.address + " was not opened: " + opened.error());
}

void on_navigation_completed(bool success) {
    auto& s = state();
    if (s.page_loaded) return;
    if (!success) log_warning("the page did not load");
    // As on the other desktops, a page that failed to load counts as loaded:
    // whoever waits for it must not wait forever.
    s.page_loaded = true;
    auto callbacks = std::exchange(s.on_loaded, {});
    for (auto& callback : callbacks) callback();
}

// --- Recovery --------------------------------------------------------------------------

const char* failure_text(WebProcessFailure failure) {
    switch (failure) {
    case WebProcessFailure::browser_exited: return "the web view's browser process ended";
    case WebProcessFailure::page_exited: return "the page's process ended";
    case WebProcessFailure::page_unresponsive: return "the page stopped responding";
    case WebProcessFailure::other: return "a helper process of the web view ended";
    }
    return "the web view failed";
}

void restart(bool new_view) {
    auto& s = state();
    if (s.restart_waiting) KillTimer(s.window, restart_timer);
    s.restart_waiting = false;
    s.restart_needs_new_view = false;
    page_reloaded(s.recovery, static_cast<std::int64_t>(GetTickCount64()));
    if (new_view)
        PostMessageW(s.window, replace_view_message, 0, 0);
    else
        s.view->navigate(win32_page_origin);
}

// Without its processes the view stays blank, so the hotkey would show an
// empty window until a restart: the page is always loaded again, in a new
// view when the old one is dead, at once or, after many deaths in a row,
// after a wait that a showing of the window cuts short.
void on_process_failed(WebProcessFailure failure) {
    auto& s = state();
    if (failure == WebProcessFailure::other) {
        log_info(std::string(failure_text(failure)) + "; the web view goes on without it");
        return;
    }
    const ReloadPlan plan = plan_page_reload(s.recovery, static_cast<std::int64_t>(GetTickCount64()));
    const bool new_view = failure == WebProcessFailure::browser_exited || s.restart_needs_new_view;
    const std::string what = std::string(failure_text(failure)) + " (" + std::to_string(plan.death) + " in a row)";
    if (plan.delay_ms == 0) {
        log_warning(what + (new_view ? "; making a new view" : "; loading the page again"));
        restart(new_view);
        return;
    }
    log_warning(what + "; loading the page again in " + std::to_string(plan.delay_ms / 1000) +
                " s, or when the launcher is shown");
    if (plan.tell_delay) show_desktop_notification(page_reload_delay_title, page_reload_delay_text);
    s.restart_waiting = true;
    s.restart_needs_new_view = new_view;
    SetTimer(s.window, restart_timer, static_cast<UINT>(plan.delay_ms), nullptr);
}

// --- The view ----------------------------------------------------------------------------

// The view's events reach the window only while that view is the current one.
template <typename... Args>
auto for_current_view(unsigned generation, void (*handle)(Args...)) {
    return [generation, handle](Args... args) {
        if (state().view_generation == generation) handle(args...);
    };
}

void on_view_created(std::expected<void, std::string> outcome) {
    auto& s = state();
    if (!s.created) {
        s.created = std::move(outcome);
        return;
    }
    if (!outcome) log_error("the new web view could not be made: " + outcome.error());
}

WebViewEvents view_events(unsigned generation) {
    WebViewEvents events;
    events.created = for_current_view(generation, &on_view_created);
    events.message_received = [generation](std::string source, std::string json) {
        if (state().view_generation == generation) on_page_message(source, json);
    };
    events.navigation_starting = [generation](const WebNavigation& navigation) {
        return state().view_generation == generation && allow_navigation(navigation);
    };
    events.new_window_requested = for_current_view(generation, &on_new_window);
    events.navigation_completed = for_current_view(generation, &on_navigation_completed);
    events.resource_requested = [](std::string_view address) { return serve_asset(address); };
    events.process_failed = for_current_view(generation, &on_process_failed);
    return events;
}

RECT client_rect(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

std::expected<void, std::string> make_view() {
    auto& s = state();
    const unsigned generation = ++s.view_generation;
    s.view.reset();
    auto view = s.parts.make_view(s.window, win32_page_origin, view_events(generation));
    if (!view) return std::unexpected(view.error());
    s.view = std::move(*view);
    s.view->add_document_script(bridge_script(chrome_webview_post_function()));
    s.view->add_document_script(page_settle_listener_script());
    s.view->set_bounds(client_rect(s.window));
    s.view->set_visible(IsWindowVisible(s.window) != FALSE && IsIconic(s.window) == FALSE);
    // The root of the origin, not index.html: the page's router knows only "/".
    s.view->navigate(win32_page_origin);
    return {};
}

void replace_view() {
    if (auto made = make_view(); !made) log_error("the new web view could not be made: " + made.error());
}

std::expected<void, std::string> wait_for_view() {
    auto& s = state();
    SetTimer(s.window, creation_timer, creation_timeout_ms, nullptr);
    while (!s.created) {
        MSG message;
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The loop that runs later must still see the request to end.
            PostQuitMessage(static_cast<int>(message.wParam));
            s.created = std::unexpected(std::string("the program was asked to end while the web view was made"));
            break;
        }
        if (got == -1) {
            s.created = std::unexpected("the web view cannot be waited for: " + windows_error_text(GetLastError()));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (s.window != nullptr) KillTimer(s.window, creation_timer);
    return *s.created;
}

// --- The window ----------------------------------------------------------------------------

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
    auto& s = state();
    switch (message) {
    case WM_NCCALCSIZE: return frameless_client_area(window, wparam, lparam);
    case WM_SIZE:
        if (s.view != nullptr) {
            s.view->set_bounds(client_rect(window));
            s.view->set_visible(wparam != SIZE_MINIMIZED && IsWindowVisible(window) != FALSE);
        }
        return 0;
    case WM_MOVE:
        if (s.view != nullptr) s.view->parent_moved();
        return 0;
    case WM_SHOWWINDOW:
        if (s.view != nullptr) s.view->set_visible(wparam != FALSE && IsIconic(window) == FALSE);
        break;
    // The view holds the keyboard focus inside the window, so the page sees
    // window focus and blur whenever the window gains or loses it.
    case WM_SETFOCUS:
        if (s.view != nullptr) s.view->focus();
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_TIMER:
        if (wparam == restart_timer && s.restart_waiting) {
            log_info("loading the page again after the wait");
            restart(s.restart_needs_new_view);
            return 0;
        }
        if (wparam == creation_timer && !s.created)
            s.created = std::unexpected(std::string("the web view did not come up within a minute"));
        KillTimer(window, wparam);
        return 0;
    case replace_view_message: replace_view(); return 0;
    // Alt+F4, the system menu's Close, and taskkill's polite request: the
    // launcher window is the program's only window, so closing it ends the
    // program. The window stays until then, for whatever runs on the way out.
    case WM_CLOSE: exit_event_loop(0); return 0;
    case WM_DESTROY:
        // The view's window is a child: it goes with this one.
        s.view.reset();
        ++s.view_generation;
        s.window = nullptr;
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
    s.handler = std::move(handler);
    s.parts = std::move(parts);
    s.created.reset();
    s.page_loaded = false;
    s.on_loaded.clear();
    s.recovery = {};
    s.restart_waiting = false;
    s.restart_needs_new_view = false;
    // The frame change makes Windows ask WM_NCCALCSIZE again.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    place_window(window);
    set_icons(window);
    keep_drop_shadow(window);

    auto made = make_view();
    if (made) made = wait_for_view();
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
    s.handler = nullptr;
    s.on_loaded.clear();
    s.page_loaded = false;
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
    if (state().restart_waiting) {
        log_info("loading the page again now, as the launcher is shown");
        restart(state().restart_needs_new_view);
    }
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
    if (s.view != nullptr) s.view->focus();
    return foreground;
}

void when_launcher_page_loaded(std::function<void()> callback) {
    if (state().page_loaded)
        callback();
    else
        state().on_loaded.push_back(std::move(callback));
}

void post_to_launcher_page(std::string_view json) {
    if (state().view != nullptr) state().view->post_json(json);
}

} // namespace kavri::platform
