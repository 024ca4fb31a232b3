// What the program relies on from every desktop backend, written only
// against the platform headers: the same tests run on the Linux desktop
// (under a private display), on the null one, and on Windows under wine.
// Only the page's side of the bridge is each backend's own (page_side.h).
#include "core/json_text.h"
#include "core/page_bridge.h"
#include "page_side.h"
#include "platform/clipboard.h"
#include "platform/event_loop.h"
#include "platform/hotkey.h"
#include "platform/installed_apps.h"
#include "platform/launcher_window.h"
#include "platform/remote_control.h"
#include "platform/tray.h"
#include "platform/window_list.h"

#include <gtest/gtest.h>

#include <csignal>
#include <initializer_list>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kavri::platform {
namespace {

// Answers each call with its name and arguments as the host received them,
// and refuses the command "refuse" with a text that holds its arguments.
BridgeHandler echo_handler() {
    return [](std::string message, BridgeReply reply) {
        auto call = decode_bridge_message(message);
        if (!call) {
            reply(std::unexpected(call.error()));
            return;
        }
        if (call->name == "refuse") {
            reply(std::unexpected("refused: " + to_compact_text(call->args)));
            return;
        }
        reply(to_compact_text(Json{{"name", call->name}, {"args", call->args}}));
    };
}

TEST(platform_contract, an_exit_asked_for_before_the_loop_runs_ends_it_with_that_code) {
    exit_event_loop(3);
    EXPECT_EQ(run_event_loop(), 3);
    exit_event_loop(0);
    EXPECT_EQ(run_event_loop(), 0) << "each exit ends one run";
}

TEST(platform_contract, tasks_from_other_threads_run_on_the_main_thread_in_order) {
    const auto main_thread = std::this_thread::get_id();
    std::vector<int> ran;
    bool on_main = true;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            run_on_main_thread([&, i] {
                on_main = on_main && std::this_thread::get_id() == main_thread;
                ran.push_back(i);
            });
        run_on_main_thread([] { exit_event_loop(5); });
    });
    EXPECT_EQ(run_event_loop(), 5);
    poster.join();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(on_main);
}

// The requests to stop that reach a program from outside: a terminal's
// hang-up on POSIX systems, a console's Ctrl+Break on Windows.
#if defined(_WIN32)
constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGBREAK};
#else
constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};
#endif

TEST(platform_contract, a_stop_signal_ends_the_loop_with_exit_code_zero) {
    exit_on_stop_signals();
    for (int signal : stop_signals) {
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(run_event_loop(), 0) << signal;
    }
}

TEST(platform_contract, the_launcher_window_starts_hidden_and_follows_show_and_hide) {
    ASSERT_TRUE(create_launcher_window([](std::string, BridgeReply reply) { reply("null"); }));
    ASSERT_TRUE(launcher_window_exists());
    EXPECT_EQ(launcher_window_visible(), false);
    EXPECT_TRUE(show_launcher_window());
    EXPECT_TRUE(focus_launcher_window(0));
    EXPECT_EQ(launcher_window_visible(), true);

    EXPECT_TRUE(list_open_windows()) << "a desktop that is there can be asked for its windows";

    EXPECT_TRUE(hide_launcher_window());
    EXPECT_EQ(launcher_window_visible(), false);
    destroy_launcher_window();
}

TEST(platform_contract, a_call_from_the_page_reaches_the_host_and_its_answer_the_page) {
    ASSERT_TRUE(create_launcher_window(echo_handler()));
    const auto answer = contract::call_from_page("echo", R"({"text":"こんにちは 📋","n":3})");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(parse_strict_json(*answer),
              (Json{{"name", "echo"}, {"args", {{"text", "こんにちは 📋"}, {"n", 3}}}}));
    const auto refused = contract::call_from_page("refuse", R"({"why":1})");
    ASSERT_FALSE(refused) << "a refusal rejects the page's promise";
    EXPECT_EQ(refused.error(), R"(refused: {"why":1})");
    destroy_launcher_window();
}

TEST(platform_contract, a_hotkey_is_registered_once_and_released_once) {
    init_hotkeys([](UserEventTime) {});
    const KeyCombination combination{modifier_control | modifier_alt | modifier_shift, "F9"};
    ASSERT_TRUE(register_hotkey(combination));
    EXPECT_TRUE(register_hotkey(combination)) << "registering a held combination again is no failure";
    EXPECT_TRUE(unregister_hotkey(combination));
    EXPECT_FALSE(unregister_hotkey(combination)) << "nothing left to release";
}

TEST(platform_contract, the_clipboard_and_the_tray_take_what_the_program_gives) {
    ClipboardHistory history;
    {
        auto watcher = start_clipboard_watcher(history);
        ASSERT_TRUE(watcher);
        EXPECT_TRUE(write_clipboard_text("コピー 📋"));
    } // the watcher stops here, before the history goes
    const TrayActions actions{[] {}, [](std::size_t) {}, [] {}, [] {}};
    EXPECT_TRUE(set_tray_menu(build_tray_menu({}), actions));
    EXPECT_TRUE(set_tray_menu(build_tray_menu({{"t", "c", std::nullopt}}), actions)) << "later calls swap the menu";
}

// Last: the desktop is shut down and opened again.
TEST(platform_contract, each_shutdown_undoes_its_start_and_the_services_start_again) {
    // Started in the program's order ...
    const KeyCombination combination{modifier_control | modifier_alt | modifier_shift, "F8"};
    init_hotkeys([](UserEventTime) {});
    ASSERT_TRUE(register_hotkey(combination));
    ASSERT_TRUE(create_launcher_window(echo_handler()));
    ASSERT_TRUE(show_launcher_window());
    ClipboardHistory history;
    std::optional<ClipboardWatcher> watcher;
    {
        auto started = start_clipboard_watcher(history);
        ASSERT_TRUE(started);
        watcher.emplace(std::move(*started));
    }
    const TrayActions actions{[] {}, [](std::size_t) {}, [] {}, [] {}};
    ASSERT_TRUE(set_tray_menu(build_tray_menu({}), actions));
    start_installed_apps_listing();
    start_remote_control([](RemoteRequest) {});

    // ... and shut down in the reverse order, as the program does.
    stop_remote_control();
    stop_installed_apps_listing();
    watcher.reset();
    remove_tray_icon();
    destroy_launcher_window();
    EXPECT_FALSE(launcher_window_exists());
    EXPECT_EQ(launcher_window_visible(), std::nullopt);
    EXPECT_FALSE(show_launcher_window()) << "no window is left to show";
    shutdown_hotkeys();
    EXPECT_FALSE(unregister_hotkey(combination)) << "the shutdown forgot every combination";
    init_hotkeys([](UserEventTime) {});
    EXPECT_TRUE(register_hotkey(combination)) << "the shutdown let the system's hold on it go";
    shutdown_hotkeys();
    shutdown_desktop();

    // The desktop opens again and each service starts afresh on it.
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(init_desktop(argc, argv));
    init_hotkeys([](UserEventTime) {});
    EXPECT_TRUE(register_hotkey(combination)) << "the system holds the combination for nobody";
    EXPECT_TRUE(unregister_hotkey(combination));
    ASSERT_TRUE(create_launcher_window(echo_handler()));
    const auto answer = contract::call_from_page("again", "{}");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(parse_strict_json(*answer), (Json{{"name", "again"}, {"args", Json::object()}}));
    EXPECT_TRUE(set_tray_menu(build_tray_menu({}), actions)) << "a new icon after the old one went";
    remove_tray_icon();
    destroy_launcher_window();
    shutdown_hotkeys();
}

} // namespace
} // namespace kavri::platform
