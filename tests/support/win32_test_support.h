// Small helpers for the tests of the Win32 backend under wine: pumping the
// thread's messages until something happened, running the X tools of the
// machine wine runs on, and a window of the test's own that holds the focus.
#pragma once

#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace kavri::testing {

using namespace std::chrono_literals;

/// The backend set up as the program sets it up; once per process.
inline void open_desktop() {
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(platform::init_desktop(argc, argv));
}

/// Handles the thread's messages until `done` holds or `timeout` passed;
/// true if done.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
    return true;
}

inline void pump_for(std::chrono::milliseconds time) {
    pump_until([] { return false; }, time);
}

/// Runs a command line in the shell of the machine wine runs on (DISPLAY is
/// passed on) and handles messages until it ends; its exit status, or none
/// when it did not end in time. Wine starts such programs but gives no
/// handle to wait on, so the shell leaves its status in a file.
inline std::optional<int> run_host_command(const std::string& command, std::chrono::milliseconds timeout = 20s) {
    static int runs = 0;
    const std::string status_file =
        "/tmp/kavri-win32-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
    const std::string windows_path = "Z:" + status_file;
    std::wstring line = L"/bin/sh -c \"" + std::wstring(command.begin(), command.end()) + L"; echo $? > " +
                        std::wstring(status_file.begin(), status_file.end()) + L".part && mv " +
                        std::wstring(status_file.begin(), status_file.end()) + L".part " +
                        std::wstring(status_file.begin(), status_file.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << command << ": cannot start, error " << GetLastError();
        return std::nullopt;
    }
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    std::optional<int> status;
    pump_until(
        [&] {
            std::ifstream file(windows_path);
            int value = 0;
            if (file >> value) status = value;
            return status.has_value();
        },
        timeout);
    DeleteFileA(windows_path.c_str());
    if (!status) ADD_FAILURE() << command << ": did not end in time";
    return status;
}

/// A small visible window of the test's own that holds the keyboard focus:
/// wine sees the X server's keys only while one of its windows has it.
class FocusedWindow {
public:
    FocusedWindow() {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"kavri.test.focus";
        RegisterClassW(&window_class);
        m_window =
            CreateWindowExW(0, window_class.lpszClassName, L"kavri test focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            100, 100, 240, 120, nullptr, nullptr, window_class.hInstance, nullptr);
        EXPECT_NE(m_window, nullptr);
        take_focus();
    }
    ~FocusedWindow() { DestroyWindow(m_window); }
    FocusedWindow(const FocusedWindow&) = delete;
    FocusedWindow& operator=(const FocusedWindow&) = delete;

    HWND window() const { return m_window; }

    /// Takes the focus back if another window (another test's) took it.
    void take_focus() {
        if (GetForegroundWindow() == m_window) return;
        const bool focused = pump_until([this] {
            SetForegroundWindow(m_window);
            return GetForegroundWindow() == m_window;
        });
        EXPECT_TRUE(focused) << "the test's window did not get the focus";
        pump_for(200ms); // the window manager's focus change reaches wine's X connection
    }

private:
    HWND m_window = nullptr;
};

} // namespace kavri::testing
