// The window list and activation against the real windows of a second wine
// process (kavri_window_helper), which reports its own activations.
#include "platform/window_list.h"

#include "helper_process.h"
#include "platform/files/win32/wide_text_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace kavri::platform {
namespace {

// Pumps this thread's messages while it waits, so that its own window
// answers whatever the window manager and wine send it.
void pump_for(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) DispatchMessageW(&message);
        Sleep(10);
    }
}

// Activation is seen from the focus, which every wine program of a run
// shares: a test that moves it, or ends a process with windows, would make
// the activations seen here someone else's. The suite's name puts its tests
// under the focus lock (tests/CMakeLists.txt).
class win32_open_windows_with_focus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(helper.started) << "kavri_window_helper.exe did not start";
        const auto report = test::wait_for_file(report_file);
        ASSERT_TRUE(report) << "the helper made no windows";
        std::istringstream lines(*report);
        std::string name;
        std::uintptr_t handle = 0;
        while (lines >> name >> handle) windows[name] = static_cast<std::uint32_t>(handle);
        ASSERT_EQ(windows.size(), 10u) << *report;
    }

    std::string title(const std::wstring& suffix) const { return utf8_from_wide(tag + L" " + suffix); }

    std::vector<std::string> events() const {
        std::vector<std::string> lines;
        if (auto text = test::wait_for_file(report_file.wstring() + L".events", std::chrono::milliseconds(0))) {
            std::istringstream in(*text);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        return lines;
    }

    // The first activation of window `name` after the first `seen` lines,
    // within 10 s.
    std::optional<std::string> activation_of(const std::string& name, std::size_t seen) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            const auto lines = events();
            for (std::size_t i = seen; i < lines.size(); ++i)
                if (lines[i].rfind("activated " + name + " ", 0) == 0) return lines[i];
            pump_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    HWND handle(const std::string& name) const {
        return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(windows.at(name)));
    }

    // Makes `name` the active window, through activate_window unless it is
    // already, and waits until the helper has seen it.
    void activate_and_wait(const std::string& name) {
        if (GetForegroundWindow() == handle(name)) return;
        const std::size_t seen = events().size();
        activate_window(windows.at(name), "");
        ASSERT_TRUE(activation_of(name, seen)) << name << " was never activated";
    }

    test::ScratchFolder scratch;
    std::wstring tag = L"kavri試験 " + std::to_wstring(GetCurrentProcessId());
    std::filesystem::path report_file = scratch.path / L"windows.txt";
    test::ChildProcess helper{test::beside_this_program(L"kavri_window_helper.exe"),
                              L"\"" + report_file.wstring() + L"\" \"" + tag + L"\""};
    std::map<std::string, std::uint32_t> windows;
};

const OpenWindowInfo* find(const std::vector<OpenWindowInfo>& rows, std::uint32_t id) {
    const auto it = std::ranges::find(rows, id, &OpenWindowInfo::id);
    return it == rows.end() ? nullptr : &*it;
}

TEST_F(win32_open_windows_with_focus, lists_the_task_bar_windows_of_another_process_with_their_titles_and_program) {
    const auto rows = list_open_windows();
    ASSERT_TRUE(rows) << rows.error();

    const std::pair<const char*, std::wstring> listed[] = {
        {"main", L"一 窓"},
        {"second", L"二 窓"},
        {"doomed", L"消える窓"},
        {"owned_app", L"owned app"},
        {"long", std::wstring(300, L'長')}, // longer than the first buffer
        {"hung", L"応答なし"},
    };
    for (const auto& [name, suffix] : listed) {
        const OpenWindowInfo* row = find(*rows, windows.at(name));
        ASSERT_NE(row, nullptr) << name << " is missing";
        EXPECT_EQ(row->title, title(suffix));
        EXPECT_EQ(row->app_name, "kavri_window_helper");
    }
    for (const char* name : {"tool", "owned", "untitled", "hidden"})
        EXPECT_EQ(find(*rows, windows.at(name)), nullptr) << name << " is listed";
}

// A Store app's window is a frame of ApplicationFrameHost.exe whose child
// belongs to the app's own process: the row names that process. Here the
// helper, copied under that name, draws the frames, and this test process
// plays the app in one of them.
TEST(win32_store_frames_with_focus, a_frame_is_named_after_the_program_of_the_window_it_hosts) {
    const test::ScratchFolder scratch;
    const auto frame_host = scratch.path / L"ApplicationFrameHost.exe";
    std::filesystem::copy_file(test::beside_this_program(L"kavri_window_helper.exe"), frame_host);
    const auto report_file = scratch.path / L"frames.txt";
    const std::wstring tag = L"store " + std::to_wstring(GetCurrentProcessId());
    std::map<std::string, std::uint32_t> windows;
    {
        test::ChildProcess frames{frame_host, L"\"" + report_file.wstring() + L"\" \"" + tag + L"\""};
        ASSERT_TRUE(frames.started);
        const auto report = test::wait_for_file(report_file);
        ASSERT_TRUE(report) << "the frames never came up";
        std::istringstream lines(*report);
        std::string name;
        std::uintptr_t handle = 0;
        while (lines >> name >> handle) windows[name] = static_cast<std::uint32_t>(handle);
        const HWND frame = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(windows.at("main")));
        const HWND app = CreateWindowExW(0, L"STATIC", L"app", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(app, nullptr) << GetLastError();
        const auto rows = list_open_windows();
        DestroyWindow(app);
        ASSERT_TRUE(rows) << rows.error();
        const OpenWindowInfo* hosting = find(*rows, windows.at("main"));
        const OpenWindowInfo* empty = find(*rows, windows.at("second"));
        ASSERT_TRUE(hosting && empty);
        EXPECT_EQ(hosting->app_name, "kavri_win32_tests");
        EXPECT_EQ(empty->app_name, "ApplicationFrameHost") << "an empty frame keeps its own program's name";
    }
}

TEST_F(win32_open_windows_with_focus, leaves_out_this_processs_own_windows) {
    HWND own = CreateWindowExW(0, L"STATIC", L"kavri own window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(own, nullptr);
    pump_for(std::chrono::milliseconds(50));
    const auto rows = list_open_windows();
    DestroyWindow(own);
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_NE(find(*rows, windows.at("main")), nullptr) << "the list is not read at all";
    EXPECT_EQ(find(*rows, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(own))), nullptr);
}

TEST_F(win32_open_windows_with_focus, activation_brings_the_window_to_the_front_as_seen_by_its_program) {
    ASSERT_NO_FATAL_FAILURE(activate_and_wait("second"));
    const std::size_t seen = events().size();
    activate_window(windows.at("main"), "");
    const auto line = activation_of("main", seen);
    ASSERT_TRUE(line) << "main was not activated";
    EXPECT_EQ(*line, "activated main 1 0");
}

TEST_F(win32_open_windows_with_focus, activation_restores_a_minimised_window) {
    ASSERT_NO_FATAL_FAILURE(activate_and_wait("second"));
    HWND main_window = handle("main");
    ShowWindow(main_window, SW_MINIMIZE);
    pump_for(std::chrono::milliseconds(100));
    ASSERT_NE(IsIconic(main_window), FALSE);
    ASSERT_NO_FATAL_FAILURE(activate_and_wait("second"));

    const std::size_t seen = events().size();
    activate_window(windows.at("main"), "");
    // Restoring and activating may come in either order; what counts is
    // that the window ends up active and no longer minimised.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (IsIconic(main_window) != FALSE && std::chrono::steady_clock::now() < end)
        pump_for(std::chrono::milliseconds(20));
    EXPECT_EQ(IsIconic(main_window), FALSE);
    const auto line = activation_of("main", seen);
    ASSERT_TRUE(line) << "main was not activated";
    EXPECT_EQ(line->substr(0, 16), "activated main 1");
}

TEST_F(win32_open_windows_with_focus, a_window_closed_before_activation_falls_back_to_the_title_match) {
    ASSERT_NO_FATAL_FAILURE(activate_and_wait("second"));
    HWND doomed = handle("doomed");
    PostMessageW(doomed, WM_CLOSE, 0, 0);
    for (int i = 0; i < 500 && IsWindow(doomed) != FALSE; ++i) pump_for(std::chrono::milliseconds(10));
    ASSERT_EQ(IsWindow(doomed), FALSE);

    const std::size_t seen = events().size();
    activate_window(windows.at("doomed"), title(L"一 窓"));
    const auto line = activation_of("main", seen);
    ASSERT_TRUE(line) << "the window with the matching title was not activated";
    EXPECT_EQ(*line, "activated main 1 0");
}

TEST_F(win32_open_windows_with_focus, a_gone_window_with_no_matching_title_changes_nothing) {
    ASSERT_NO_FATAL_FAILURE(activate_and_wait("second"));
    const std::size_t seen = events().size();
    activate_window(0, "");
    activate_window(0xFFFFFFFFu, "no window has this title " + title(L""));
    pump_for(std::chrono::milliseconds(300));
    EXPECT_EQ(events().size(), seen);
}

// A program that has stopped answering must not stop the launcher: the
// list and the activation leave the window's thread alone (the thread sleeps
// for a minute; the bound is far beyond any real answer time).
TEST_F(win32_open_windows_with_focus,
       a_window_that_stopped_answering_holds_up_neither_the_list_nor_the_activation) {
    ASSERT_NO_FATAL_FAILURE(activate_and_wait("second"));
    HWND hung = handle("hung");
    ShowWindow(hung, SW_MINIMIZE);
    pump_for(std::chrono::milliseconds(200));
    ASSERT_NE(IsIconic(hung), FALSE);
    ASSERT_NE(PostMessageW(hung, WM_APP + 1, 0, 0), FALSE);
    pump_for(std::chrono::milliseconds(200));

    const auto start = std::chrono::steady_clock::now();
    const auto rows = list_open_windows();
    activate_window(windows.at("hung"), "");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(20));
    ASSERT_TRUE(rows) << rows.error();
    const OpenWindowInfo* row = find(*rows, windows.at("hung"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title, title(L"応答なし"));
}

} // namespace
} // namespace kavri::platform
