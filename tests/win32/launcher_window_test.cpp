// The launcher window on Win32 with a scripted view in it: a real window of
// wine's, and the view's side played by the test.
#include "core/page_assets.h"
#include "core/page_bridge.h"
#include "core/page_bridge_channel.h"
#include "core/row_icons.h"
#include "platform/event_loop.h"
#include "platform/launcher_window.h"
#include "platform/win32/launcher_window_win32.h"
#include "platform/win32/shell_icon_win32.h"
#include "scripted_web_view.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavri::platform {
namespace {

using test::ScriptedViews;

const std::string origin(win32_page_origin);

// Runs the thread's messages until `done` holds or the time is up.
bool pump_until(const std::function<bool()>& done, DWORD limit_ms = 5000) {
    const ULONGLONG until = GetTickCount64() + limit_ms;
    while (!done()) {
        if (GetTickCount64() > until) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(1);
    }
    return true;
}

struct BridgeCall {
    std::string message;
    BridgeReply reply;
};

// One file and no index.html to fall back to. "a{}" as brotli: one stored
// meta-block of three bytes, then the empty last one.
constexpr std::string_view tiny_css_brotli{
    "\x20\x00\x10"
    "a{}"
    "\x03",
    7};
constexpr PageAsset tiny_table[] = {{"app.css", tiny_css_brotli, 3}};

// The error text, or "ok".
std::string outcome_text(const std::expected<void, std::string>& outcome) {
    return outcome ? "ok" : outcome.error();
}

class launcher_window : public ::testing::Test {
protected:
    ScriptedViews views;
    std::vector<BridgeCall> calls;
    std::vector<std::string> opened;

    LauncherWindowParts parts(std::span<const PageAsset> assets = page_assets()) {
        return {.make_view = views.factory(),
                .open_link = [this](std::string_view address) -> std::expected<void, std::string> {
                    opened.emplace_back(address);
                    return {};
                },
                .assets = assets};
    }

    std::expected<void, std::string> create(std::span<const PageAsset> assets = page_assets()) {
        return create_launcher_window_from(
            [this](std::string message, BridgeReply reply) {
                calls.push_back({std::move(message), std::move(reply)});
            },
            parts(assets));
    }

    void TearDown() override { destroy_launcher_window(); }

    test::ScriptedWebView& view() { return views.current(); }
};

// The tests that show the window take the foreground, and with it wine's X
// focus, from whoever holds it: they run one at a time with the others that need it.
class launcher_window_with_focus : public launcher_window {};

TEST_F(launcher_window, starts_hidden_frameless_and_centred_with_the_page_and_its_bridge) {
    ASSERT_TRUE(create());
    HWND window = launcher_window_handle();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(launcher_window_exists());
    EXPECT_EQ(launcher_window_visible(), std::optional<bool>(false));
    EXPECT_FALSE(IsWindowVisible(window));

    wchar_t title[32] = {};
    GetWindowTextW(window, title, 32);
    EXPECT_STREQ(title, L"Kavri");
    const auto style = GetWindowLongPtrW(window, GWL_STYLE);
    const auto ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_NE(style & WS_POPUP, 0) << "no title bar";
    EXPECT_NE(style & WS_THICKFRAME, 0) << "resizable";
    EXPECT_EQ(ex_style & WS_EX_TOOLWINDOW, 0) << "a taskbar button";
    EXPECT_EQ(ex_style & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);

    // The test program declares no DPI awareness: 96 DPI, logical = physical.
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 1100);
    EXPECT_EQ(client.bottom - client.top, 700);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 1100) << "no frame around the client area";
    POINT cursor{};
    GetCursorPos(&cursor);
    MONITORINFO monitor{.cbSize = sizeof(MONITORINFO), .rcMonitor = {}, .rcWork = {}, .dwFlags = 0};
    GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_LE(std::abs((outer.left + outer.right) - (monitor.rcWork.left + monitor.rcWork.right)), 1);
    EXPECT_LE(std::abs((outer.top + outer.bottom) - (monitor.rcWork.top + monitor.rcWork.bottom)), 1);

    ASSERT_EQ(views.made.size(), 1u);
    EXPECT_EQ(view().parent, window);
    EXPECT_EQ(view().served_origin, origin);
    EXPECT_EQ(view().navigations, std::vector<std::string>{origin}) << "the origin's root, not index.html";
    ASSERT_FALSE(view().scripts.empty());
    EXPECT_EQ(view().scripts.front(), bridge_script(chrome_webview_post_function()));
    ASSERT_TRUE(view().bounds.has_value());
    EXPECT_EQ(view().bounds->right - view().bounds->left, 1100);
    EXPECT_EQ(view().bounds->bottom - view().bounds->top, 700);
    EXPECT_EQ(view().visible, std::optional<bool>(false));
}

// The settings dialog's drop-down lists open where the view thinks its
// window is: every move is told, a change of size alone is not a move.
TEST_F(launcher_window, every_move_of_the_window_is_told_to_the_view) {
    ASSERT_TRUE(create());
    HWND window = launcher_window_handle();
    const int before = view().moves;
    SetWindowPos(window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(view().moves, before + 1);
    SetWindowPos(window, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(view().moves, before + 2);
    SetWindowPos(window, nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(view().moves, before + 2);
}

// The rows' icons are made at the window's own DPI, from its making and
// after each move to a monitor of another scale, which also gives the
// window the size Windows suggests for it there.
TEST_F(launcher_window, the_rows_icons_follow_the_windows_dpi) {
    set_row_icon_dpi(192); // as if told before, on another monitor
    ASSERT_TRUE(create());
    HWND window = launcher_window_handle();
    EXPECT_EQ(shell_row_icon_side(), 20) << "the window's own 96 DPI";
    RECT suggested{20, 20, 20 + 1210, 20 + 770};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(shell_row_icon_side(), 30);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 1210);
    EXPECT_EQ(outer.bottom - outer.top, 770);
    set_row_icon_dpi(0);
}

TEST_F(launcher_window, addresses_of_the_page_origin_only) {
    struct Case {
        const char* address;
        bool on_origin;
    };
    for (const auto& [address, expected] : {
             Case{"https://kavri.example/", true},
             Case{"https://kavri.example/_app/version.json?x=1", true},
             Case{"https://kavri.example", false},
             Case{"https://kavri.example.evil.com/", false},
             Case{"https://kavri.example@evil.com/", false},
             Case{"http://kavri.example/", false},
             Case{"kavri://app/", false},
             Case{"about:blank", false},
             Case{"", false},
         })
        EXPECT_EQ(on_app_origin(address, win32_page_origin), expected) << address;
}

std::string lower(std::string text) {
    for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// The answer to a request; nullopt when none was given while the view's
// handler ran.
std::optional<WebResource> answered_at_once(test::ScriptedWebView& view, const std::string& address) {
    std::optional<WebResource> answer;
    view.events.resource_requested(address, [&](WebResource resource) { answer = std::move(resource); });
    return answer;
}

WebResource served(test::ScriptedWebView& view, const std::string& address) {
    auto answer = answered_at_once(view, address);
    EXPECT_TRUE(answer) << address << " was not answered at once";
    return answer.value_or(WebResource{.status = 0, .reason = {}, .headers = {}, .body = {}});
}

std::string header(const WebResource& resource, const std::string& name) {
    for (const auto& [key, value] : resource.headers)
        if (key == name) return value;
    return {};
}

TEST_F(launcher_window, serves_the_built_in_page_with_its_content_types) {
    ASSERT_TRUE(create());
    auto serve = [this](const std::string& path) { return served(view(), origin + path); };
    struct Case {
        std::string path;
        std::string content_type;
        std::string body_begins;
    };
    const std::vector<Case> cases = {
        {"", "text/html", "<!doctype html>"},
        {"index.html", "text/html", "<!doctype html>"},
        {"_app/version.json", "application/json", "{\"version\":\""},
        {"_app/version.json?t=123#x", "application/json", "{\"version\":\""},
        {"favicon.png", "image/png", "\x89PNG"},
        {"a/route/of/the/page", "text/html", "<!doctype html>"},
    };
    for (const auto& c : cases) {
        const WebResource resource = serve(c.path);
        EXPECT_EQ(resource.status, 200) << c.path;
        EXPECT_TRUE(header(resource, "Content-Type").starts_with(c.content_type))
            << c.path << ": " << header(resource, "Content-Type");
        EXPECT_EQ(header(resource, "Content-Security-Policy"),
                  page_content_security_policy(page_inline_script_hashes()))
            << c.path;
        EXPECT_EQ(lower(resource.body.substr(0, c.body_begins.size())), lower(c.body_begins)) << c.path;
    }
    // Every file of the page, each with its type, byte for byte.
    for (const auto& asset : page_assets()) {
        const WebResource resource = serve(std::string(asset.key));
        EXPECT_EQ(resource.status, 200) << asset.key;
        EXPECT_EQ(header(resource, "Content-Type"), content_type_for(asset.key)) << asset.key;
        EXPECT_EQ(resource.body, decompress_page_asset(asset).value()) << asset.key;
    }
}

TEST_F(launcher_window, a_request_that_finds_no_file_is_not_found) {
    ASSERT_TRUE(create(tiny_table));
    const WebResource found = served(view(), origin + "app.css");
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(header(found, "Content-Type"), content_type_for("app.css"));
    EXPECT_EQ(found.body, "a{}");

    const WebResource missing = served(view(), origin + "missing.js");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "asset not found: missing.js");
    const WebResource elsewhere = served(view(), "https://example.com/app.css");
    EXPECT_EQ(elsewhere.status, 404);
}

// A row's icon is written as a PNG off the main thread the first time it is
// asked for: the view's handler returns without the answer, which comes on
// the main thread once made; after that it comes from the cache at once.
TEST_F(launcher_window, a_rows_icon_is_made_off_the_main_thread_then_served_from_the_cache) {
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(init_desktop(argc, argv));
    ASSERT_TRUE(create());
    // Pixels no other test registers, so that their PNG is not made yet.
    ArgbImage pixels{4, 4, std::vector<std::uint32_t>(16, 0xff000000u | GetCurrentProcessId())};
    const std::string path = register_row_icon({.name = {}, .pixels = pixels});
    const std::string address = origin + path + "?scale=1.5";

    const DWORD main_thread = GetCurrentThreadId();
    DWORD answered_on = 0;
    std::optional<WebResource> later;
    view().events.resource_requested(address, [&](WebResource resource) {
        answered_on = GetCurrentThreadId();
        later = std::move(resource);
    });
    EXPECT_FALSE(later) << "the icon was made on the main thread, inside the view's handler";
    ASSERT_TRUE(pump_until([&] { return later.has_value(); })) << "the icon's answer never came";
    EXPECT_EQ(answered_on, main_thread) << "answered off the view's thread";
    EXPECT_EQ(later->status, 200);
    EXPECT_EQ(header(*later, "Content-Type"), "image/png");
    EXPECT_EQ(header(*later, "Cache-Control"), "max-age=31536000, immutable");
    EXPECT_EQ(later->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    const auto again = answered_at_once(view(), address);
    ASSERT_TRUE(again) << "a made icon is answered from the cache, at once";
    EXPECT_EQ(again->body, later->body);
    const auto unknown = answered_at_once(view(), origin + "icon/00000000000000ff.png");
    ASSERT_TRUE(unknown) << "an icon nobody registered is not found at once";
    EXPECT_EQ(unknown->status, 404);
}

TEST_F(launcher_window, the_page_calls_the_host_and_gets_each_answer_under_its_call_id) {
    ASSERT_TRUE(create());
    view().events.message_received(origin,
                                   R"({"id":7,"message":"{\"kind\":\"command\",\"name\":\"a\",\"args\":{}}"})");
    view().events.message_received(origin + "some/path", R"({"id":8,"message":"second"})");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].message, R"({"kind":"command","name":"a","args":{}})");
    EXPECT_EQ(calls[1].message, "second");
    // Answered out of order, each under its own id.
    calls[1].reply(std::unexpected(std::string("no such \"thing\"")));
    calls[0].reply(std::string(R"([1,"ü"])"));
    EXPECT_EQ(view().posted, (std::vector<std::string>{R"({"id":8,"failure":"no such \"thing\""})",
                                                       R"({"id":7,"answer":"[1,\"ü\"]"})"}));
}

TEST_F(launcher_window, messages_from_anywhere_else_or_without_their_shape_never_reach_the_handler) {
    ASSERT_TRUE(create());
    const std::string call = R"({"id":1,"message":"{\"kind\":\"shell\",\"name\":\"window.hide\",\"args\":{}}"})";
    for (const char* source : {"https://evil.example/", "https://kavri.example.evil.com/", "http://kavri.example/",
                               "about:blank", "kavri://app/", ""})
        view().events.message_received(source, call);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(view().posted.empty()) << "nothing is answered to a document that is not the page";

    // From the page but not a call: no id, or no text to pass on.
    for (const char* malformed :
         {"", "[1]", "\"text\"", R"({"message":"x"})", R"({"id":"2","message":"x"})", R"({"id":-2,"message":"x"})"})
        view().events.message_received(origin, malformed);
    view().events.message_received(origin, R"({"id":3,"message":{"kind":"command"}})");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(view().posted.empty());
}

TEST_F(launcher_window, the_view_stays_on_the_origin_and_user_links_open_outside) {
    ASSERT_TRUE(create());
    struct Case {
        const char* address;
        bool allowed;
    };
    for (const auto& [address, allowed] : {
             Case{"https://kavri.example/", true},
             Case{"https://kavri.example/settings", true},
             Case{"https://example.com/", false},
             Case{"https://kavri.example.evil.com/", false},
             Case{"file:///C:/users/me/notes.txt", false},
             Case{"about:blank", false},
         }) {
        for (bool user : {false, true})
            EXPECT_EQ(view().events.navigation_starting(
                          {.address = address, .user_initiated = user, .redirected = false}),
                      allowed)
                << address;
    }
    EXPECT_TRUE(opened.empty()) << "a navigation in place opens nothing, even off the origin";

    struct NewWindow {
        const char* address;
        bool user;
        bool opens;
    };
    for (const auto& [address, user, opens] : {
             NewWindow{"https://example.com/a?b=1&c=2", true, true},
             NewWindow{"mailto:someone@example.com", true, true},
             NewWindow{"tel:+81-3-1234-5678", true, true},
             NewWindow{"https://example.com/script", false, false},
             NewWindow{"file:///C:/Windows/system32/calc.exe", true, false},
             NewWindow{"javascript:alert(1)", true, false},
             NewWindow{"https://kavri.example/", true, false},
         }) {
        opened.clear();
        view().events.new_window_requested({.address = address, .user_initiated = user});
        EXPECT_EQ(opened, opens ? std::vector<std::string>{address} : std::vector<std::string>{}) << address;
    }
}

TEST_F(launcher_window_with_focus, show_hide_and_focus_the_real_window) {
    ASSERT_TRUE(create());
    HWND window = launcher_window_handle();

    EXPECT_TRUE(show_launcher_window());
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(launcher_window_visible(), std::optional<bool>(true));
    EXPECT_EQ(view().visible, std::optional<bool>(true));

    // Another window of the program in front, the launcher still shown.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == other; }));
    EXPECT_TRUE(IsWindowVisible(window));

    const int focus_before = view().focus_calls;
    EXPECT_TRUE(focus_launcher_window(0));
    EXPECT_TRUE(pump_until([&] { return GetForegroundWindow() == window; }))
        << "foreground " << GetForegroundWindow();
    EXPECT_GT(view().focus_calls, focus_before) << "the view holds the keyboard focus inside the window";
    DestroyWindow(other);

    EXPECT_TRUE(hide_launcher_window());
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(launcher_window_visible(), std::optional<bool>(false));
    EXPECT_EQ(view().visible, std::optional<bool>(false));

    // Focus brings a hidden window back as well.
    EXPECT_TRUE(focus_launcher_window(0));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(pump_until([&] { return GetForegroundWindow() == window; }));
    hide_launcher_window();

    // Minimized still counts as shown; showing it again restores it.
    show_launcher_window();
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(launcher_window_visible(), std::optional<bool>(true));
    EXPECT_EQ(view().visible, std::optional<bool>(false));
    EXPECT_TRUE(show_launcher_window());
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(view().visible, std::optional<bool>(true));
}

// The launcher is the program's only window: closing it (Alt+F4, the
// system menu, taskkill) ends the event loop with code 0.
TEST_F(launcher_window_with_focus, closing_the_window_ends_the_program) {
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(init_desktop(argc, argv));
    ASSERT_TRUE(create());
    ASSERT_TRUE(show_launcher_window());
    PostMessageW(launcher_window_handle(), WM_CLOSE, 0, 0);
    // Should the close not end the loop, this does, with another code.
    const UINT_PTR guard = SetTimer(nullptr, 0, 10'000, [](HWND, UINT, UINT_PTR, DWORD) { exit_event_loop(7); });
    EXPECT_EQ(run_event_loop(), 0);
    KillTimer(nullptr, guard);
    // Still there for whatever runs on the way out.
    EXPECT_TRUE(launcher_window_exists());
    EXPECT_TRUE(IsWindow(launcher_window_handle()));
    EXPECT_EQ(views.alive(), 1);
}

TEST_F(launcher_window, without_a_window_every_operation_says_no) {
    EXPECT_FALSE(launcher_window_exists());
    EXPECT_EQ(launcher_window_visible(), std::nullopt);
    EXPECT_FALSE(show_launcher_window());
    EXPECT_FALSE(hide_launcher_window());
    EXPECT_FALSE(focus_launcher_window(0));
}

TEST_F(launcher_window, a_view_that_cannot_be_made_fails_the_window_with_its_text) {
    const std::string missing = "the WebView2 runtime is not installed; get it from Microsoft";
    views.refuse = missing;
    EXPECT_EQ(outcome_text(create()), missing);
    EXPECT_FALSE(launcher_window_exists());

    // A view that fails once it has been asked to come up fails it too.
    views.refuse.reset();
    views.comes_up = std::unexpected(std::string("the browser process did not start"));
    EXPECT_EQ(outcome_text(create()), "the browser process did not start");
    EXPECT_FALSE(launcher_window_exists());
    EXPECT_EQ(views.alive(), 0);

    views.comes_up = {};
    EXPECT_TRUE(create());
    EXPECT_TRUE(launcher_window_exists());
}

// With the program's own view on a machine without WebView2 (wine has
// none): the window fails with the text start-up prints, and leaves nothing.
TEST_F(launcher_window, with_webview2_missing_the_window_fails_with_its_text) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    auto program_parts = parts();
    program_parts.make_view = create_webview2;
    const auto created = create_launcher_window_from(
        [](std::string, BridgeReply) { ADD_FAILURE() << "no page, no call"; }, program_parts);
    ASSERT_FALSE(created);
    EXPECT_EQ(
        created.error().rfind("the web view cannot start: the Microsoft Edge WebView2 Runtime is not installed", 0),
        0u)
        << created.error();
    EXPECT_FALSE(launcher_window_exists());
    EXPECT_EQ(launcher_window_handle(), nullptr);
}

TEST_F(launcher_window, waiters_run_once_the_page_has_loaded) {
    ASSERT_TRUE(create());
    int ran = 0;
    when_launcher_page_loaded([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    view().events.navigation_completed(true);
    EXPECT_EQ(ran, 1);
    when_launcher_page_loaded([&] { ++ran; });
    EXPECT_EQ(ran, 2);
    view().events.navigation_completed(true);
    EXPECT_EQ(ran, 2);
}

TEST_F(launcher_window, a_dead_page_is_loaded_again_and_a_dead_view_replaced_at_once_or_once_shown) {
    ASSERT_TRUE(create());
    view().events.navigation_completed(true);
    view().events.process_failed(WebProcessFailure::other);
    EXPECT_EQ(view().navigations.size(), 1u) << "a helper process recovers by itself";

    view().events.process_failed(WebProcessFailure::page_exited);
    EXPECT_EQ(view().navigations, (std::vector<std::string>{origin, origin}));

    // The browser gone: a new view, with the bridge and the page, and the
    // answer to a call of the dead one goes nowhere.
    view().events.message_received(origin, R"({"id":4,"message":"m"})");
    ASSERT_EQ(calls.size(), 1u);
    view().events.process_failed(WebProcessFailure::browser_exited);
    ASSERT_TRUE(pump_until([&] { return views.made.size() == 2; }));
    EXPECT_EQ(views.alive(), 1);
    EXPECT_EQ(view().parent, launcher_window_handle());
    EXPECT_EQ(view().navigations, std::vector<std::string>{origin});
    EXPECT_EQ(view().scripts.front(), bridge_script(chrome_webview_post_function()));
    ASSERT_TRUE(view().bounds.has_value());
    EXPECT_EQ(view().bounds->right - view().bounds->left, 1100);
    calls[0].reply(std::string("1"));
    EXPECT_TRUE(view().posted.empty());
    // The new view's page is the page: it reaches the host.
    view().events.message_received(origin, R"({"id":1,"message":"m"})");
    EXPECT_EQ(calls.size(), 2u);

    // The third restart in a row is the last one at once; later ones wait
    // (here four seconds: the fifth death), or until the window is shown,
    // which the tests of the whole program show.
    view().events.process_failed(WebProcessFailure::page_unresponsive);
    EXPECT_EQ(view().navigations.size(), 2u);
    view().events.process_failed(WebProcessFailure::page_exited);
    view().events.process_failed(WebProcessFailure::browser_exited);
    pump_until([] { return false; }, 100);
    EXPECT_EQ(views.made.size(), 2u);
    EXPECT_EQ(view().navigations.size(), 2u);
    ASSERT_TRUE(pump_until([&] { return views.made.size() == 3; }, 30000)) << "the dead browser's view is replaced";
    EXPECT_EQ(view().navigations, std::vector<std::string>{origin});
}

std::vector<unsigned char> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t big_endian(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The scripted view draws nothing: this shows the handshake with the page
// and that the window's client area is written as a PNG of its size, not
// what WebView2 would draw.
TEST_F(launcher_window_with_focus, a_screenshot_waits_for_the_page_to_settle_and_writes_the_png) {
    ASSERT_TRUE(create());
    const auto path = std::filesystem::temp_directory_path() / "kavri launcher shot ✓.png";
    std::filesystem::remove(path);
    std::optional<std::expected<void, std::string>> outcome;
    save_launcher_screenshot(reinterpret_cast<const char*>(path.u8string().c_str()),
                             [&](std::expected<void, std::string> saved) { outcome = std::move(saved); });
    EXPECT_TRUE(view().posted.empty()) << "nothing is asked of a page that has not loaded";
    view().events.navigation_completed(true);
    EXPECT_TRUE(IsWindowVisible(launcher_window_handle()));
    ASSERT_EQ(view().posted.size(), 1u);
    EXPECT_EQ(view().posted[0], R"({"settle":1})");
    EXPECT_FALSE(outcome.has_value());
    EXPECT_NE(view().scripts.at(1).find("settled"), std::string::npos);

    view().events.message_received("https://evil.example/", R"({"settled":1})");
    EXPECT_FALSE(outcome.has_value());
    view().events.message_received(origin, R"({"settled":1})");
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(*outcome) << outcome->error();
    const auto png = file_bytes(path);
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(big_endian(png.data() + 16), 1100u);
    EXPECT_EQ(big_endian(png.data() + 20), 700u);
    std::filesystem::remove(path);

    // A page whose wait failed: the screenshot fails with its text.
    outcome.reset();
    save_launcher_screenshot(reinterpret_cast<const char*>(path.u8string().c_str()),
                             [&](std::expected<void, std::string> saved) { outcome = std::move(saved); });
    ASSERT_EQ(view().posted.size(), 2u);
    view().events.message_received(origin, R"({"settled":2,"error":"fonts"})");
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome_text(*outcome), "the page did not settle: fonts");
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace kavri::platform
