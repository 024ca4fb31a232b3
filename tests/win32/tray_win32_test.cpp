// The tray icon and its menu under wine, driven the way a user drives them
// (tray_clicks.h).
#include "platform/desktop_notification.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/tray.h"
#include "platform/win32/message_window_win32.h"
#include "platform/win32/notify_icon_win32.h"
#include "tray_clicks.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavri::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace testing::tray;

void pump_messages_for(std::chrono::milliseconds time) {
    const auto end = Clock::now() + time;
    while (Clock::now() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        pump_messages_for(10ms);
    }
    return true;
}

struct Recorded {
    int toggles = 0;
    int quits = 0;
    std::vector<std::size_t> copies;
};

Recorded recorded;           // what the actions of the first set_tray_menu saw
Recorded recorded_by_later;  // what any later call's actions saw

TrayActions recording(Recorded& into) {
    return {[&into] { ++into.toggles; }, [&into](std::size_t n) { into.copies.push_back(n); },
            [&into] { ++into.quits; }, [] {}};
}

std::vector<TrayMenuItem> menu_with(const std::vector<std::string>& titles) {
    std::vector<Snippet> snippets;
    for (const auto& title : titles) snippets.push_back({title, "content of " + title, std::nullopt});
    return build_tray_menu(snippets);
}

// A menu that stays open keeps the main thread inside TrackPopupMenuEx,
// where no test code runs: past its time the watchdog closes the menus
// (wine lets another thread of the process do that) and, should that not
// help, ends the process with a message.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit](std::stop_token stop) {
              if (wait(stop, limit)) return;
              std::fprintf(stderr, "tray test: a menu was still open after %llds; closing it\n",
                           static_cast<long long>(limit.count()));
              EndMenu();
              if (wait(stop, 10s)) return;
              std::fprintf(stderr, "tray test: the main thread is stuck in a menu\n");
              std::fflush(stderr);
              TerminateProcess(GetCurrentProcess(), 3);
          }) {}

private:
    static bool wait(std::stop_token& stop, std::chrono::seconds time) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end)
            if (stop.stop_requested())
                return true;
            else
                Sleep(50);
        return stop.stop_requested();
    }
    std::jthread m_thread;
};

// One user's gesture at a time on the shared display. The suite's name
// puts it among the tests that take the X focus, which ctest runs one at a
// time; the lock keeps the tray's own tests apart wherever they are run
// side by side all the same.
class win32_tray_with_focus : public ::testing::Test {
protected:
    void SetUp() override {
        m_lock = CreateMutexW(nullptr, FALSE, L"kavri-tests-tray-display");
        ASSERT_NE(m_lock, nullptr);
        const DWORD got = WaitForSingleObject(m_lock, 100000);
        ASSERT_TRUE(got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) << "the tray's display stayed taken";
        ASSERT_TRUE(create_message_window());
        recorded = {};
        recorded_by_later = {};
    }
    void TearDown() override {
        if (m_lock != nullptr) {
            ReleaseMutex(m_lock);
            CloseHandle(m_lock);
        }
    }

    // Clicks the icon with `button` on a thread of its own, then runs
    // `in_menu` there with the menus once the top one is open, while this
    // thread handles the icon's messages (and sits in the menu's loop).
    // The returned text names what went wrong, empty when nothing did.
    std::string click_icon(int button, const std::function<std::string(const std::vector<HMENU>&)>& in_menu) {
        const auto icon = wait_for_tray_icon();
        if (!icon) return "the tray shows no icon of ours";
        std::atomic<bool> done = false;
        std::string failure;
        const Watchdog watchdog(40s);
        std::jthread driver([&] {
            if (!click_at(*icon, button)) {
                failure = "xdotool did not click the icon";
            } else {
                std::vector<HMENU> menus;
                const auto deadline = Clock::now() + 10s;
                while ((menus = open_menus()).empty() && Clock::now() < deadline) Sleep(50);
                failure = menus.empty() ? "no menu opened" + window_at(*icon) : in_menu(menus);
                if (!failure.empty()) EndMenu();
            }
            done = true;
        });
        pump_until([&] { return done.load(); }, 30s);
        driver.join();
        pump_messages_for(300ms); // the menu's choice runs once its loop has ended
        return failure;
    }

    HANDLE m_lock = nullptr;
};

// The menu items' places and labels once the menu is up; `in_menu` helpers.
std::string choose(const std::vector<HMENU>& menus, std::size_t level, int position) {
    if (level >= menus.size()) return "the submenu did not open";
    if (!click_at(item_point(menus[level], position), 1)) return "xdotool did not click the item";
    return {};
}

std::string open_submenu(std::vector<HMENU>& menus, int position) {
    const POINT at = item_point(menus[0], position);
    if (!click_at(at, 1)) return "xdotool did not click the submenu's item";
    const auto deadline = Clock::now() + 5s;
    while ((menus = open_menus()).size() < 2 && Clock::now() < deadline) Sleep(50);
    if (menus.size() < 2) return "the submenu did not open" + window_at(at);
    return {};
}

TEST_F(win32_tray_with_focus, the_icon_is_added_and_a_left_click_release_toggles_once_and_opens_the_menu) {
    ASSERT_TRUE(set_tray_menu(menu_with({"挨拶"}), recording(recorded)));
    EXPECT_TRUE(notify_icon_shown());
    std::vector<std::string> shown;
    int toggles_while_open = -1;
    const auto failure = click_icon(1, [&](const std::vector<HMENU>& menus) {
        shown = labels(menus[0]);
        toggles_while_open = recorded.toggles;
        return choose(menus, 0, 2); // 終了
    });
    ASSERT_EQ(failure, "");
    EXPECT_EQ(shown, (std::vector<std::string>{"開く", "スニペットをコピー", "終了"}));
    EXPECT_EQ(toggles_while_open, 1) << "the release of the left click toggles, before the menu shows";
    EXPECT_EQ(recorded.toggles, 1);
    EXPECT_EQ(recorded.quits, 1);
    EXPECT_TRUE(recorded.copies.empty());
}

TEST_F(win32_tray_with_focus, a_right_click_opens_the_menu_without_toggling_and_open_toggles) {
    ASSERT_TRUE(set_tray_menu(menu_with({}), recording(recorded)));
    std::vector<std::string> shown;
    const auto failure = click_icon(3, [&](const std::vector<HMENU>& menus) {
        shown = labels(menus[0]);
        return recorded.toggles != 0 ? "a right click toggled" : choose(menus, 0, 0); // 開く
    });
    ASSERT_EQ(failure, "");
    EXPECT_EQ(shown, (std::vector<std::string>{"開く", "終了"})) << "no snippets, no submenu";
    EXPECT_EQ(recorded.toggles, 1);
    EXPECT_EQ(recorded.quits, 0);
}

// Titles as they are stored: long, Japanese, repeated, with the menus'
// own marker "&"; the item chosen counts by its place, not its title.
TEST_F(win32_tray_with_focus, a_snippet_item_copies_the_snippet_at_its_position) {
    // Wine opens no submenu wider than the screen (1600 pixels here), so the
    // longest title stays a little narrower.
    const std::string long_title = std::string(120, 'x') + "とても長いタイトル" + std::string(40, 'y');
    const std::vector<std::string> titles = {"挨拶", "Tom & Jerry", "挨拶", long_title, "&&&", "終わり 🎌"};
    for (const int position : {2, 5, 0}) {
        ASSERT_TRUE(set_tray_menu(menu_with(titles), recording(recorded)));
        recorded = {};
        std::vector<std::string> shown;
        const auto failure = click_icon(3, [&](std::vector<HMENU> menus) {
            if (auto failed = open_submenu(menus, 1); !failed.empty()) return failed;
            shown = labels(menus[1]);
            return choose(menus, 1, position);
        });
        ASSERT_EQ(failure, "") << "position " << position;
        EXPECT_EQ(shown, titles);
        EXPECT_EQ(recorded.copies, std::vector<std::size_t>{static_cast<std::size_t>(position)});
        EXPECT_EQ(recorded.toggles, 0);
    }
}

// Later calls swap the menu only: their actions are not the icon's.
TEST_F(win32_tray_with_focus, a_swapped_menu_shows_its_titles_and_runs_the_first_actions) {
    ASSERT_TRUE(set_tray_menu(menu_with({"old"}), recording(recorded)));
    ASSERT_TRUE(set_tray_menu(menu_with({"新しい", "second"}), recording(recorded_by_later)));
    std::vector<std::string> shown;
    const auto failure = click_icon(3, [&](std::vector<HMENU> menus) {
        if (auto failed = open_submenu(menus, 1); !failed.empty()) return failed;
        shown = labels(menus[1]);
        return choose(menus, 1, 1);
    });
    ASSERT_EQ(failure, "");
    EXPECT_EQ(shown, (std::vector<std::string>{"新しい", "second"}));
    EXPECT_EQ(recorded.copies, std::vector<std::size_t>{1});
    EXPECT_TRUE(recorded_by_later.copies.empty());
}

// Explorer's restart, as the program sees it: its icon is gone, and the
// new Explorer broadcasts "TaskbarCreated" to the top-level windows.
TEST_F(win32_tray_with_focus, the_icon_comes_back_when_the_taskbar_is_created_again) {
    ASSERT_TRUE(set_tray_menu(menu_with({}), recording(recorded)));
    ASSERT_TRUE(wait_for_tray_icon());
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = message_window();
    data.uID = notify_icon_id;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_TRUE(pump_until([] { return tray_icon_windows().empty(); }, 5s));

    const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_TRUE(SendNotifyMessageW(HWND_BROADCAST, taskbar_created, 0, 0));
    ASSERT_TRUE(pump_until([] { return notify_icon_shown() && tray_icon_windows().size() == 1; }, 5s));

    const auto failure = click_icon(3, [&](const std::vector<HMENU>& menus) { return choose(menus, 0, 1); });
    ASSERT_EQ(failure, "");
    EXPECT_EQ(recorded.quits, 1) << "the icon that came back answers clicks";
}

// The balloon is a tooltip window of wine's tray, whose text is the body.
std::optional<std::wstring> balloon_text() {
    std::optional<std::wstring> text;
    EnumWindows(
        [](HWND window, LPARAM into) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, std::size(name));
            if (std::wstring_view(name) != L"tooltips_class32" || !IsWindowVisible(window) ||
                (GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) == 0)
                return TRUE;
            wchar_t content[512] = {};
            DWORD_PTR length = 0;
            SendMessageTimeoutW(window, WM_GETTEXT, std::size(content), reinterpret_cast<LPARAM>(content),
                                SMTO_ABORTIFHUNG, 2000, &length);
            *reinterpret_cast<std::optional<std::wstring>*>(into) = std::wstring(content);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

// At start-up a notification can come before the icon; it waits for it.
TEST_F(win32_tray_with_focus, a_notification_before_the_icon_is_shown_once_the_icon_is_there) {
    if (notify_icon_shown()) GTEST_SKIP() << "the icon exists already in this process";
    const std::string body(300, 'b');
    show_desktop_notification("kavri のホットキー Ctrl+Space を登録できません", "理由: " + body);
    ASSERT_TRUE(set_tray_menu(menu_with({}), recording(recorded)));
    std::optional<std::wstring> text;
    pump_until([&] { return (text = balloon_text()).has_value(); }, 15s);
    ASSERT_TRUE(text.has_value()) << "no balloon appeared";
    EXPECT_EQ(utf8_from_wide(*text), "理由: " + std::string(255 - 5, 'b') + "…")
        << "cut to the field, with an ellipsis";
}

TEST(win32_notify_field, is_cut_between_code_points_with_an_ellipsis) {
    const std::wstring flag = L"\U0001F38C"; // a surrogate pair
    struct Case {
        std::wstring text;
        std::size_t field;
        std::wstring fitted;
    };
    const Case cases[] = {
        {L"", 64, L""},
        {std::wstring(63, L'a'), 64, std::wstring(63, L'a')},
        {std::wstring(64, L'a'), 64, std::wstring(62, L'a') + L"…"},
        {std::wstring(61, L'a') + flag + L"z", 64, std::wstring(61, L'a') + L"…"},
        {std::wstring(60, L'a') + flag + L"zz", 64, std::wstring(60, L'a') + flag + L"…"},
        {L"abc", 1, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_notify_field(c.text, c.field), c.fitted) << utf8_from_wide(c.text);
}

} // namespace
} // namespace kavri::platform
