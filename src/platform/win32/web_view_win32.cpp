#include "platform/win32/web_view_win32.h"

#include "core/json_text.h"
#include "core/link_policy.h"
#include "core/log.h"
#include "core/page_bridge.h"
#include "core/page_bridge_channel.h"
#include "core/page_recovery.h"
#include "platform/desktop_notification.h"
#include "platform/event_loop.h"
#include "platform/win32/launcher_screenshot_win32.h"
#include "platform/win32/page_server_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavri::platform {

namespace {

// Messages the window sends itself, so that work asked for inside one of
// the view's callbacks runs after the view has returned from it.
constexpr UINT replace_view_message = WM_APP + 1;

// The view comes up asynchronously; a runtime that is installed but broken
// says so only then. Start-up waits this long at most.
constexpr UINT creation_timer = 1;
constexpr UINT creation_timeout_ms = 60'000;

// A restart put off after many deaths in a row (page_recovery.h).
constexpr UINT restart_timer = 2;

struct LauncherViewState {
    HWND window = nullptr;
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

LauncherViewState& state() {
    static LauncherViewState s;
    return s;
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
    events.resource_requested = [](std::string_view address, WebResourceAnswer answer) {
        serve_page_request(state().parts.assets, address, std::move(answer));
    };
    events.process_failed = for_current_view(generation, &on_process_failed);
    return events;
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
    RECT bounds{};
    GetClientRect(s.window, &bounds);
    s.view->set_bounds(bounds);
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

} // namespace

std::expected<void, std::string> start_launcher_view(HWND window, BridgeHandler handler,
                                                     LauncherWindowParts parts) {
    auto& s = state();
    s.window = window;
    s.handler = std::move(handler);
    s.parts = std::move(parts);
    s.created.reset();
    s.page_loaded = false;
    s.on_loaded.clear();
    s.recovery = {};
    s.restart_waiting = false;
    s.restart_needs_new_view = false;
    auto made = make_view();
    if (made) made = wait_for_view();
    return made;
}

WebView* launcher_view() { return state().view.get(); }

bool handle_launcher_view_message(UINT message, WPARAM wparam) {
    auto& s = state();
    switch (message) {
    case WM_TIMER:
        if (wparam == restart_timer && s.restart_waiting) {
            log_info("loading the page again after the wait");
            restart(s.restart_needs_new_view);
            return true;
        }
        if (wparam == creation_timer && !s.created)
            s.created = std::unexpected(std::string("the web view did not come up within a minute"));
        KillTimer(s.window, wparam);
        return true;
    case replace_view_message: replace_view(); return true;
    default: return false;
    }
}

void release_launcher_view() {
    auto& s = state();
    s.view.reset();
    ++s.view_generation;
    s.window = nullptr;
}

void forget_launcher_view() {
    auto& s = state();
    s.handler = nullptr;
    s.on_loaded.clear();
    s.page_loaded = false;
}

void load_waiting_page_now() {
    if (!state().restart_waiting) return;
    log_info("loading the page again now, as the launcher is shown");
    restart(state().restart_needs_new_view);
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
