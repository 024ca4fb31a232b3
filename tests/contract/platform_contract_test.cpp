// What the program relies on from every desktop backend, written only
// against the platform headers: the same tests run on the Linux desktop
// (under a private display), on the null one, and on Windows under wine.
#include "clipboard.h"
#include "event_loop.h"
#include "hotkey.h"
#include "launcher_window.h"
#include "tray.h"
#include "window_list.h"

#include <gtest/gtest.h>

#include <csignal>
#include <initializer_list>
#include <thread>
#include <vector>

namespace kavri::platform {
namespace {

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

} // namespace
} // namespace kavri::platform
