#include "platform/linux/ewmh_window_facts_linux.h"

#include <gtest/gtest.h>

namespace kavri::platform {
namespace {

TEST(ewmh_window_facts, which_windows_are_listed) {
    const struct {
        std::vector<std::string> types;
        std::vector<std::string> states;
        bool own;
        bool listed;
    } cases[] = {
        {{}, {}, false, true},
        {{"_NET_WM_WINDOW_TYPE_NORMAL"}, {}, false, true},
        {{"_NET_WM_WINDOW_TYPE_DIALOG"}, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_HIDDEN"}, false, true},
        {{"_NET_WM_WINDOW_TYPE_DOCK"}, {}, false, false},
        {{"_NET_WM_WINDOW_TYPE_DESKTOP"}, {}, false, false},
        // The first type the window manager understands wins, but any dock
        // or desktop type in the list marks the window as such.
        {{"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DOCK"}, {}, false, false},
        {{"_NET_WM_WINDOW_TYPE_NORMAL"}, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"}, false, false},
        {{"_NET_WM_WINDOW_TYPE_NORMAL"}, {"_NET_WM_STATE_SKIP_PAGER"}, false, true},
        {{"_NET_WM_WINDOW_TYPE_NORMAL"}, {}, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_listed_window(ewmh_window_facts(c.types, c.states, c.own)), c.listed)
            << ::testing::PrintToString(c.types) << ::testing::PrintToString(c.states) << c.own;
}

} // namespace
} // namespace kavri::platform
