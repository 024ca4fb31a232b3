/*
 * Tests how the event loop runs tasks, takes exit requests and turns signals, session messages and
 * console events into an exit code. A test usually hands tasks and exits to the loop from a helper
 * thread, blocks in run_event_loop on its own thread, and joins a helper that depends on the loop
 * only after the loop has returned. Results are plain locals captured by reference, so they must
 * outlive the tasks and are read after the run. Stops that would end the whole process are tried
 * on a separate probe program, judged by its exit code.
 */
#include "platform/event_loop.h"

#include "platform/win32/message_window_win32.h"
#include "win32_test_support.h"

#include <atomic>
#include <csignal>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kavri::platform {
namespace {

using namespace kavri::testing;

class win32_event_loop : public ::testing::Test {
protected:
    // A fatal failure in the helper returns from the helper alone, but gtest then skips the test
    // body, so no test runs without the backend.
    void SetUp() override { open_desktop(); }
};

// Tests that show a window (a message box, a console), which takes the X
// focus: ctest runs the suites named *_with_focus one at a time.
using win32_event_loop_with_focus = win32_event_loop;

TEST_F(win32_event_loop, tasks_from_several_threads_run_on_the_main_thread_each_threads_in_order) {
    const auto main_thread = std::this_thread::get_id();
    bool ran_at_once = false;
    run_on_main_thread([&] { ran_at_once = true; });
    EXPECT_TRUE(ran_at_once) << "a task posted on the main thread runs before the call returns";

    constexpr int threads = 4, tasks_each = 300;
    std::vector<std::vector<int>> ran(threads);
    bool all_on_main = true;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&, t] {
            // t and i are captured by value because the task may run after this loop has moved on.
            // ran needs no lock: the tasks are expected on the main thread alone, and all_on_main
            // records it if one is not.
            for (int i = 0; i < tasks_each; ++i)
                run_on_main_thread([&, t, i] {
                    all_on_main = all_on_main && std::this_thread::get_id() == main_thread;
                    ran[t].push_back(i);
                });
        });
    // Joining the posters first puts the exit behind all 4 x 300 = 1200 tasks. A separate thread
    // does it so that the loop already runs while they are being posted.
    std::thread ender([&] {
        for (auto& p : posters) p.join();
        run_on_main_thread([] { exit_event_loop(7); });
    });
    EXPECT_EQ(run_event_loop(), 7);
    ender.join();
    EXPECT_TRUE(all_on_main);
    // Comparing with 0 to 299 catches a lost, repeated or reordered task within one thread; the
    // order between threads is left open.
    std::vector<int> in_order(tasks_each);
    for (int i = 0; i < tasks_each; ++i) in_order[i] = i;
    for (int t = 0; t < threads; ++t) EXPECT_EQ(ran[t], in_order) << "thread " << t;
}

TEST_F(win32_event_loop, a_task_that_throws_is_logged_and_the_tasks_after_it_still_run) {
    std::vector<int> ran;
    std::thread poster([&] {
        run_on_main_thread([] { throw std::runtime_error("the disk is gone"); });
        // An int carries no what() text, so the line expected for this task ends without a reason.
        run_on_main_thread([] { throw 42; });
        run_on_main_thread([&] {
            ran.push_back(1);
            // The exit sits in the last task, so a result of 5 means that neither exception ended
            // the run.
            exit_event_loop(5);
        });
    });
    poster.join();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_event_loop(), 5);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_NE(logged.find("kavri: error: a task of the main thread failed: the disk is gone\n"), std::string::npos)
        << logged;
    // The newline right after "failed" keeps this from matching the first task's line, which goes
    // on with a colon and the reason.
    EXPECT_NE(logged.find("kavri: error: a task of the main thread failed\n"), std::string::npos) << logged;
}

TEST_F(win32_event_loop, each_exit_ends_one_run_and_tasks_after_it_wait_for_the_next) {
    exit_event_loop(3);
    EXPECT_EQ(run_event_loop(), 3) << "an exit asked for before the loop runs ends it at once";

    std::vector<int> ran;
    // Queued together before the loop runs: the first exit must stop the
    // run before the task behind it.
    std::thread([&] {
        run_on_main_thread([] { exit_event_loop(1); });
        run_on_main_thread([&] { ran.push_back(2); });
        run_on_main_thread([] { exit_event_loop(2); });
    }).join();
    EXPECT_EQ(run_event_loop(), 1);
    EXPECT_TRUE(ran.empty());
    // This run starts with what the first one left: the task that adds 2, then the exit with code
    // 2.
    EXPECT_EQ(run_event_loop(), 2);
    EXPECT_EQ(ran, std::vector<int>{2});

    // Two exits in one run end that run only.
    std::thread([] {
        run_on_main_thread([] {
            exit_event_loop(4);
            exit_event_loop(4);
        });
    }).join();
    EXPECT_EQ(run_event_loop(), 4);
    std::thread([] { run_on_main_thread([] { exit_event_loop(5); }); }).join();
    // A leftover of the second exit above would show here as 4.
    EXPECT_EQ(run_event_loop(), 5);
}

TEST_F(win32_event_loop, an_exit_asked_for_on_another_thread_ends_the_run_with_its_code) {
    std::thread other([] {
        // The pause gives the loop time to go idle, so the exit has to wake it from another
        // thread.
        Sleep(50);
        exit_event_loop(9);
    });
    EXPECT_EQ(run_event_loop(), 9);
    other.join();
}

// A menu or dialog runs a loop of its own; an exit asked for inside it
// must end that loop and then the program's.
TEST_F(win32_event_loop_with_focus, an_exit_during_a_modal_loop_ends_it_and_the_run) {
    const wchar_t* title = L"kavri modal loop test";
    std::atomic<bool> box_closed = false;
    std::thread driver([&] {
        // MessageBoxW does not return until the box closes, so run_event_loop stays inside this
        // task and box_closed is set only after the box's own loop has ended.
        run_on_main_thread([&] {
            MessageBoxW(nullptr, L"waiting for an exit", title, MB_OK);
            box_closed = true;
        });
        HWND box = nullptr;
        // Looks for the box by its title for about 5 seconds (500 x 10 ms).
        for (int i = 0; i < 500 && box == nullptr; ++i, Sleep(10)) box = FindWindowW(nullptr, title);
        if (box == nullptr) {
            ADD_FAILURE() << "the message box did not appear";
            exit_event_loop(98);
            return;
        }
        // The main thread is still inside the message box, so the box's loop has to get this task
        // run.
        run_on_main_thread([] { exit_event_loop(4); });
        // Had the exit not ended the box's loop, close it and end the run
        // with another code, so that the test fails rather than hangs.
        for (int i = 0; i < 1000 && !box_closed; ++i) Sleep(10);
        if (!box_closed) {
            PostMessageW(box, WM_CLOSE, 0, 0);
            exit_event_loop(99);
        }
    });
    EXPECT_EQ(run_event_loop(), 4);
    driver.join();
    EXPECT_TRUE(box_closed);
}

TEST_F(win32_event_loop, the_session_ending_ends_the_loop_but_a_cancelled_end_does_not) {
    exit_on_stop_signals();
    const HWND window = message_window();
    std::atomic<bool> ran_after_cancel = false;
    DWORD_PTR agreed = 0;
    std::thread session([&] {
        // A message sent from another thread is handled only while the main thread takes messages,
        // so these calls depend on run_event_loop below; the 5000 ms limit keeps the thread from
        // waiting forever.
        SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 5000, &agreed);
        DWORD_PTR ignored = 0;
        // Another program refused: Windows tells that the session goes on.
        SendMessageTimeoutW(window, WM_ENDSESSION, FALSE, 0, SMTO_BLOCK, 5000, &ignored);
        run_on_main_thread([&] { ran_after_cancel = true; });
        // The wait is bounded, so if the cancelled end did stop the loop, the thread still
        // finishes and the test fails instead of hanging.
        for (int i = 0; i < 500 && !ran_after_cancel; ++i) Sleep(10);
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 5000, &ignored);
    });
    EXPECT_EQ(run_event_loop(), 0);
    session.join();
    EXPECT_EQ(agreed, static_cast<DWORD_PTR>(TRUE)) << "the program agrees to the session's end";
    EXPECT_TRUE(ran_after_cancel) << "the loop kept running after the cancelled end";
}

TEST_F(win32_event_loop, a_raised_stop_signal_ends_the_loop_with_exit_code_zero) {
    exit_on_stop_signals();
    // SIGINT comes twice because the C runtime resets a signal to its default action when it is
    // delivered; the second one shows that the handling lasts. Each signal is raised before its
    // run, so the stop must be kept until the loop starts.
    for (int signal : {SIGINT, SIGTERM, SIGBREAK, SIGINT}) {
        ASSERT_EQ(std::raise(signal), 0) << signal;
        EXPECT_EQ(run_event_loop(), 0) << signal;
    }
}

// The program stopped from outside, as a process of its own.
struct StopProbe {
    // Zeroed at first, so a null hProcess marks a probe that did not start; the destructor and
    // exit_code() both check for it.
    PROCESS_INFORMATION process{};

    StopProbe(const wchar_t* mode, DWORD flags) {
        wchar_t own_path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, own_path, MAX_PATH);
        std::wstring probe(own_path, length);
        // Keeps the folder of the test program with its last backslash, so the probe is looked for
        // beside it. Without a backslash, npos + 1 is 0 and the bare file name remains.
        probe.erase(probe.find_last_of(L'\\') + 1);
        probe += L"kavri_win32_stop_probe.exe";
        // The path is quoted because it may hold spaces, and the line is a std::wstring because
        // CreateProcessW may write into its buffer.
        std::wstring line = L"\"" + probe + L"\" " + mode;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(probe.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                            &process))
            ADD_FAILURE() << "the stop probe does not start: error " << GetLastError();
    }
    // Ends a probe that is still running, as after a failed assertion, so that it does not outlive
    // the test. For one that has already ended, TerminateProcess merely fails.
    ~StopProbe() {
        if (process.hProcess == nullptr) return;
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    // A copy would close the same handles a second time.
    StopProbe(const StopProbe&) = delete;
    StopProbe& operator=(const StopProbe&) = delete;

    // Waits up to 30 seconds. A probe that never started gives 1 and one still running gives
    // STILL_ACTIVE (259), so neither passes for the 42 the tests look for.
    DWORD exit_code() {
        if (process.hProcess == nullptr) return 1;
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
};

// Ctrl+C reaches only a process with a console: the probe gets a console
// of its own and sends the event to itself while its loop runs.
TEST_F(win32_event_loop_with_focus, ctrl_c_in_the_console_ends_the_loop_with_exit_code_zero) {
    EXPECT_EQ(StopProbe(L"ctrl-c", CREATE_NEW_CONSOLE).exit_code(), 42u);
    // Without the handler the system ends the probe before its loop
    // returns: the event does reach the probe's console.
    EXPECT_NE(StopProbe(L"ctrl-c-unhandled", CREATE_NEW_CONSOLE).exit_code(), 42u);
}

TEST_F(win32_event_loop, taskkill_without_force_ends_the_loop_with_exit_code_zero) {
    StopProbe probe(L"wait", 0);
    const std::wstring ready = L"kavri stop probe " + std::to_wstring(probe.process.dwProcessId);
    HANDLE ready_event = nullptr;
    // Opening fails until the probe has created the event named after its process id; asking
    // before that could find no window to close. Gives up after about 10 seconds.
    for (int i = 0; i < 1000 && ready_event == nullptr; ++i, Sleep(10))
        ready_event = OpenEventW(SYNCHRONIZE, FALSE, ready.c_str());
    ASSERT_NE(ready_event, nullptr) << "the probe did not come up";
    CloseHandle(ready_event);

    // taskkill asks each top-level window of the process to close.
    std::wstring line = L"taskkill.exe /PID " + std::to_wstring(probe.process.dwProcessId);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION taskkill{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &taskkill));
    // The result of taskkill is not looked at; the probe's own exit code decides.
    WaitForSingleObject(taskkill.hProcess, 30000);
    CloseHandle(taskkill.hProcess);
    CloseHandle(taskkill.hThread);
    EXPECT_EQ(probe.exit_code(), 42u);
}

TEST_F(win32_event_loop, the_event_time_is_the_handled_messages_and_zero_elsewhere) {
    EXPECT_EQ(current_event_time(), 0u) << "no message is being handled";
    const UINT message = new_message_id();
    // in_task starts at 1 so that the 0 expected later can only come from the task.
    UserEventTime in_handler = 0, in_task = 1;
    DWORD posted_after = 0, posted_before = 0;
    set_message_handler(message, [&](WPARAM, LPARAM) -> LRESULT {
        in_handler = current_event_time();
        return 0;
    });
    std::thread poster([&] {
        Sleep(20);
        // The two tick counts enclose the moment of posting, which is the time a message carries.
        // A clock read while handling it could lie past posted_after.
        posted_before = GetTickCount();
        PostMessageW(message_window(), message, 0, 0);
        posted_after = GetTickCount();
        run_on_main_thread([&] {
            in_task = current_event_time();
            exit_event_loop(0);
        });
    });
    EXPECT_EQ(run_event_loop(), 0);
    poster.join();
    EXPECT_GE(in_handler, posted_before);
    EXPECT_LE(in_handler, posted_after);
    EXPECT_EQ(in_task, 0u) << "a task is no user event";
    EXPECT_EQ(current_event_time(), 0u);
}

} // namespace
} // namespace kavri::platform
