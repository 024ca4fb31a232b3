// `kavri --toggle` and its siblings under wine: a request sent from another
// process reaches the running copy's handler on its main thread, a second
// copy leaves the first in place, and the sender says why when it cannot.
#include "platform/remote_control.h"

#include "core/product.h"
#include "platform/event_loop.h"
#include "platform/files/win32/wide_text_win32.h"
#include "win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavri::platform {
namespace {

using namespace std::chrono_literals;

// Runs both ends of the remote control in real processes. Helper starts this test program again
// with one of the disabled tests at the end, which either sends requests or owns the remote
// control. The two processes talk back through a report file: an owner writes "ready" once it has
// started, then the name of the first request it took, in the words given here. A test that owns
// the remote control itself has to keep handling messages while it waits for a sender, which is
// why the waits go through pump_until.
const char* name_of(RemoteRequest request) {
    switch (request) {
    case RemoteRequest::toggle: return "toggle";
    case RemoteRequest::show: return "show";
    case RemoteRequest::hide: return "hide";
    case RemoteRequest::quit: return "quit";
    }
    return "?";
}

using testing::pump_until;

// A file that does not exist yet reads as empty, so a test can poll for a report before the helper
// has written it.
std::string file_text(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process id keeps test programs running at the same time from sharing a report. GetTempPathW
// ends the folder with a backslash, so the name follows directly.
std::wstring temp_path(const std::wstring& what) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"kavri-remote-" + std::to_wstring(GetCurrentProcessId()) + L"-" + what;
}

// This test program again, running one of the helpers below, with the
// environment variable KAVRI_TEST_FILE naming the file it reports into.
class Helper {
public:
    Helper(const char* test, const std::wstring& report) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        // The path is quoted because it may contain spaces. The helpers carry the DISABLED_
        // prefix, so without the extra flag the filter would select a test that is then skipped.
        // The test name is widened character by character, which holds for plain ASCII names.
        std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_also_run_disabled_tests --gtest_filter=" +
                            std::wstring(test, test + std::strlen(test));
        // Has to be set before CreateProcessW: the child gets a copy of this process's environment
        // at that moment. It is removed again right after, so the setting does not linger in this
        // process.
        SetEnvironmentVariableW(L"KAVRI_TEST_FILE", report.c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // CreateProcessW may write into the command line, so it gets the string's own modifiable
        // buffer.
        m_started = CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &m_process) != FALSE;
        SetEnvironmentVariableW(L"KAVRI_TEST_FILE", nullptr);
    }
    // Ends a helper that still runs, for example when a failed assertion left the test early, so
    // that it does not go on owning the remote control during the next test. TerminateProcess
    // returns before the process is gone, hence the wait before the handles are closed.
    ~Helper() {
        if (!m_started) return;
        if (WaitForSingleObject(m_process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(m_process.hProcess, 1);
        WaitForSingleObject(m_process.hProcess, 5000);
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool started() const { return m_started; }
    // A timeout of zero only looks at the state and handles no messages, unlike exit_code.
    bool ended() const { return m_started && WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0; }

    /// Its exit code once it ended, handling this thread's messages meanwhile.
    std::optional<DWORD> exit_code() {
        // A plain blocking wait would not do: when this process owns the remote control, the
        // helper's requests are handled on this very thread. After 20 seconds the result is empty.
        if (!pump_until([&] { return WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0; }, 20s))
            return {};
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION m_process{};
    // Stays false when the process could not be created; the handles in m_process are then not
    // touched.
    bool m_started = false;
};

// Called in the helper process, where it reads the path that Helper passed on.
std::wstring report_file() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KAVRI_TEST_FILE", path, MAX_PATH);
    return std::wstring(path, length);
}

// The temporary stream is closed at the end of the statement, so the line can be read by the
// waiting process at once. Binary mode keeps the line end a single byte, as the comparisons with
// "ready\n" expect.
void append_line(const std::wstring& path, const std::string& line) {
    std::ofstream(path.c_str(), std::ios::app | std::ios::binary) << line << "\n";
}

TEST(win32_remote_control, with_no_copy_running_the_sender_says_so) {
    const auto sent = send_remote_request(RemoteRequest::toggle);
    ASSERT_FALSE(sent);
    // Position 0 means that the message starts with these words.
    EXPECT_EQ(sent.error().rfind("no kavri is running", 0), 0u) << sent.error();
}

TEST(win32_remote_control, requests_from_another_process_reach_the_handler_on_the_main_thread_in_order) {
    const auto main_thread = std::this_thread::get_id();
    std::vector<std::string> handled;
    bool on_main_thread = true;
    start_remote_control([&](RemoteRequest request) {
        handled.push_back(name_of(request));
        // Once false it stays false, so a single call on another thread is enough to fail the
        // test.
        on_main_thread = on_main_thread && std::this_thread::get_id() == main_thread;
    });
    const std::wstring report = temp_path(L"sender");
    Helper sender("win32_remote_control_helper.DISABLED_sends_toggle_show_hide", report);
    ASSERT_TRUE(sender.started());
    // The handler above runs during this wait, so the list is complete once the sender has ended.
    const auto code = sender.exit_code();
    ASSERT_TRUE(code.has_value()) << "the sender did not end";
    // On failure the report holds the error text that the sender got.
    EXPECT_EQ(*code, 0u) << file_text(report);
    EXPECT_EQ(handled, (std::vector<std::string>{"toggle", "show", "hide"}));
    EXPECT_TRUE(on_main_thread);
    DeleteFileW(report.c_str());
}

TEST(win32_remote_control, a_second_copy_logs_that_the_first_owns_it_and_requests_still_reach_the_first) {
    const std::wstring report = temp_path(L"owner");
    Helper owner("win32_remote_control_helper.DISABLED_owns_the_remote_control", report);
    ASSERT_TRUE(owner.started());
    // Without this wait, this process could start its own remote control first and become the
    // owner.
    ASSERT_TRUE(pump_until([&] { return file_text(report) == "ready\n"; }, 20s)) << "the first copy did not start";

    bool handled_here = false;
    ::testing::internal::CaptureStderr();
    start_remote_control([&](RemoteRequest) { handled_here = true; });
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("another process runs as"), std::string::npos) << logged;

    const auto sent = send_remote_request(RemoteRequest::show);
    ASSERT_TRUE(sent) << sent.error();
    // The owner ends by itself after one request; exit code 0 says that its own assertions held.
    EXPECT_EQ(owner.exit_code(), std::optional<DWORD>(0));
    EXPECT_EQ(file_text(report), "ready\nshow\n");
    EXPECT_FALSE(handled_here);
    DeleteFileW(report.c_str());
}

TEST(win32_remote_control, a_later_copy_takes_the_requests_over_once_the_first_has_ended) {
    testing::open_desktop(); // the take-over comes as a task of the main thread
    const std::wstring owner_report = temp_path(L"first");
    Helper first("win32_remote_control_helper.DISABLED_owns_the_remote_control", owner_report);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(pump_until([&] { return file_text(owner_report) == "ready\n"; }, 20s))
        << "the first copy did not start";

    std::vector<std::string> handled;
    start_remote_control([&](RemoteRequest request) { handled.push_back(name_of(request)); });
    ASSERT_TRUE(send_remote_request(RemoteRequest::hide)); // the first copy ends once it has one
    EXPECT_EQ(first.exit_code(), std::optional<DWORD>(0));
    EXPECT_TRUE(pump_until(
        [] {
            // Looks among the message-only windows for the class named after application_id. With
            // no such window the process id stays 0, which does not match this process, so the
            // polling goes on.
            HWND window = FindWindowExW(HWND_MESSAGE, nullptr, wide_from_utf8(application_id).c_str(), nullptr);
            DWORD process = 0;
            if (window != nullptr) GetWindowThreadProcessId(window, &process);
            return process == GetCurrentProcessId();
        },
        20s))
        << "this copy did not take the place over";

    // Started only after the take-over, so that its requests find this process as the owner.
    const std::wstring sender_report = temp_path(L"sender");
    Helper sender("win32_remote_control_helper.DISABLED_sends_toggle_show_hide", sender_report);
    ASSERT_TRUE(sender.started());
    EXPECT_EQ(sender.exit_code(), std::optional<DWORD>(0)) << file_text(sender_report);
    // The earlier hide went to the first copy; had it been handled here, the list would begin with
    // a fourth entry, "hide".
    EXPECT_EQ(handled, (std::vector<std::string>{"toggle", "show", "hide"}));
    DeleteFileW(owner_report.c_str());
    DeleteFileW(sender_report.c_str());
}

// The installer ends a running copy before it replaces the program's file:
// a quit comes back only once that copy has ended.
TEST(win32_remote_control, a_quit_comes_back_once_the_copy_has_ended) {
    const std::wstring report = temp_path(L"quit");
    Helper owner("win32_remote_control_helper.DISABLED_owns_the_remote_control", report);
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(pump_until([&] { return file_text(report) == "ready\n"; }, 20s)) << "the copy did not start";
    const auto sent = send_remote_request(RemoteRequest::quit);
    ASSERT_TRUE(sent) << sent.error();
    // Must come before exit_code, which would wait for the process and so hide a quit that
    // returned too early.
    EXPECT_TRUE(owner.ended()) << "the quit came back before the copy ended";
    EXPECT_EQ(owner.exit_code(), std::optional<DWORD>(0));
    EXPECT_EQ(file_text(report), "ready\nquit\n");
    DeleteFileW(report.c_str());
}

// This process owns the remote control and takes the quit, but does not end.
TEST(win32_remote_control, a_copy_that_takes_the_quit_but_runs_on_is_reported) {
    testing::open_desktop();
    std::vector<std::string> handled;
    start_remote_control([&](RemoteRequest request) { handled.push_back(name_of(request)); });
    const auto sent = send_remote_request(RemoteRequest::quit);
    ASSERT_FALSE(sent);
    EXPECT_NE(sent.error().find("was asked to end, but still runs after 10 seconds"), std::string::npos)
        << sent.error();
    // The request did reach the handler, although the sender reports an error.
    EXPECT_EQ(handled, std::vector<std::string>{"quit"});
}

TEST(win32_remote_control, a_copy_that_does_not_answer_makes_the_sender_give_up) {
    // The remote control belongs to a thread that then never handles a message.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Both events are manual-reset and start unsignalled: one says that the thread owns the remote
    // control, the other lets it end.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread stuck([&] {
        start_remote_control([](RemoteRequest) {});
        SetEvent(ready);
        // Blocks without handling messages, so the request sent below gets no answer.
        WaitForSingleObject(release, INFINITE);
    });
    WaitForSingleObject(ready, INFINITE);
    const auto sent = send_remote_request(RemoteRequest::toggle);
    // Released and joined before the first assertion: a failing ASSERT returns at once, and
    // destroying a thread that is still joinable ends the whole program.
    SetEvent(release);
    stuck.join();
    CloseHandle(ready);
    CloseHandle(release);
    ASSERT_FALSE(sent);
    EXPECT_NE(sent.error().find("did not answer"), std::string::npos) << sent.error();
}

// Run only as helpers of the tests above, in processes of their own.
TEST(win32_remote_control_helper, DISABLED_sends_toggle_show_hide) {
    for (auto request : {RemoteRequest::toggle, RemoteRequest::show, RemoteRequest::hide}) {
        const auto sent = send_remote_request(request);
        // Written before the assertion, which leaves the test at the first failure and skips the
        // remaining requests.
        if (!sent) append_line(report_file(), sent.error());
        ASSERT_TRUE(sent) << sent.error();
    }
}

TEST(win32_remote_control_helper, DISABLED_owns_the_remote_control) {
    std::vector<std::string> handled;
    start_remote_control([&](RemoteRequest request) { handled.push_back(name_of(request)); });
    // Written only after start_remote_control has returned, because the waiting test takes it as
    // the sign to go on.
    append_line(report_file(), "ready");
    // The time limit keeps a helper that gets no request from running on; it then fails, which
    // gives a nonzero exit code.
    ASSERT_TRUE(pump_until([&] { return !handled.empty(); }, 20s));
    // Any request ends the helper, not only a quit: the handler just records it, and the process
    // ends because the test is over.
    append_line(report_file(), handled.front());
}

} // namespace
} // namespace kavri::platform
