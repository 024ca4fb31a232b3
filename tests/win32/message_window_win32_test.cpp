/*
 * Sends and posts real window messages to the window message_window() returns, and checks which
 * handler answers. Handlers are registered per message id with set_message_handler. SendMessageW
 * hands back the handler's result at once, while a posted broadcast is heard only when the thread
 * pumps its queue.
 */
#include "platform/win32/message_window_win32.h"

#include "win32_test_support.h"

#include <string>
#include <vector>

namespace kavri::platform {
namespace {

using namespace kavri::testing;

class win32_message_window : public ::testing::Test {
protected:
    void SetUp() override { open_desktop(); }
};

// What the tray needs to hear a restarted Explorer, and the loop to hear the
// session end: both come only to top-level windows.
TEST_F(win32_message_window, is_a_hidden_top_level_window_that_hears_broadcasts) {
    const HWND window = message_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) << "never in the taskbar";

    // RegisterWindowMessageW gives every process the same id for the same name, so the process id
    // in the name keeps out broadcasts from another run of this test.
    const std::wstring name = L"kavri test broadcast " + std::to_wstring(GetCurrentProcessId());
    const UINT broadcast = RegisterWindowMessageW(name.c_str());
    std::vector<WPARAM> heard;
    set_message_handler(broadcast, [&](WPARAM wparam, LPARAM) -> LRESULT {
        heard.push_back(wparam);
        return 0;
    });
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, broadcast, 42, 0));
    EXPECT_TRUE(pump_until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<WPARAM>{42});
}

TEST_F(win32_message_window, a_close_request_does_not_destroy_it) {
    // DefWindowProcW answers WM_CLOSE by destroying the window, so the window has to handle the
    // message itself. The send returns after that handling, so the check below sees its outcome.
    SendMessageW(message_window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(message_window())) << "the services would lose their window";
}

TEST_F(win32_message_window, a_handler_answers_its_message_until_replaced_or_removed) {
    const UINT first = new_message_id(), second = new_message_id();
    EXPECT_GE(first, static_cast<UINT>(WM_APP));
    EXPECT_NE(first, second);
    const HWND window = message_window();

    set_message_handler(
        first, [](WPARAM wparam, LPARAM lparam) -> LRESULT { return static_cast<LRESULT>(wparam + lparam); });
    EXPECT_EQ(SendMessageW(window, first, 2, 3), 5);
    EXPECT_EQ(SendMessageW(window, second, 2, 3), 0) << "no handler: the default answer";

    set_message_handler(first, [](WPARAM, LPARAM) -> LRESULT { return 7; });
    EXPECT_EQ(SendMessageW(window, first, 2, 3), 7);

    // A handler may remove itself while it runs, as a one-shot does.
    int calls = 0;
    // The handler still uses its captures after removing itself, so the callable must stay alive
    // until the running call returns.
    set_message_handler(first, [&](WPARAM, LPARAM) -> LRESULT {
        set_message_handler(first, {});
        return ++calls;
    });
    EXPECT_EQ(SendMessageW(window, first, 0, 0), 1);
    // With the handler gone this gets the default 0, and calls stays at 1.
    EXPECT_EQ(SendMessageW(window, first, 0, 0), 0);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace kavri::platform
