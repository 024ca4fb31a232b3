// A second program with windows of every kind the window list must tell
// apart, for the open-window tests and bench.
//   kavri_window_helper REPORT TAG [EXTRA]
// Writes REPORT once every window exists and the focus has settled: one
// "NAME HANDLE" line per window.
// Appends "activated NAME FOREGROUND ICONIC" to REPORT.events each time one
// of its windows becomes active, as seen from inside this process, which is
// where activation is certain under wine. EXTRA more plain titled windows
// ("TAG extra N") are made for the bench. The window "hung" stops answering
// for a minute once it is posted WM_APP + 1. Ends after two minutes at most.
#include "platform/files/win32/wide_text_win32.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::wstring g_events;
std::vector<std::pair<std::wstring, HWND>> g_windows;

std::string utf8(std::wstring_view text) { return kavri::utf8_from_wide(text); }

void append_line(const std::wstring& file, const std::string& line) {
    HANDLE f = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
}

std::wstring name_of(HWND window) {
    for (const auto& [name, handle] : g_windows)
        if (handle == window) return name;
    return L"?";
}

// The report is written once the window manager has stopped moving the
// focus among the new windows, so that every activation after it is one a
// test asked for.
constexpr UINT_PTR quit_timer = 1, settle_timer = 2;
constexpr UINT hang_message = WM_APP + 1;
constexpr UINT settle_ms = 500;
HWND g_timer_window = nullptr;
std::wstring g_report;
bool g_reported = false;

void write_report() {
    std::string lines;
    for (const auto& [name, window] : g_windows)
        lines += utf8(name) + " " + std::to_string(reinterpret_cast<std::uintptr_t>(window)) + "\n";
    // Written aside and renamed, so a reader never sees half of it.
    const std::wstring partial = g_report + L".partial";
    append_line(partial, lines.substr(0, lines.size() - 1));
    if (MoveFileExW(partial.c_str(), g_report.c_str(), MOVEFILE_REPLACE_EXISTING) == FALSE) std::exit(4);
    g_reported = true;
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_ACTIVATE && LOWORD(wparam) != WA_INACTIVE) {
        // Posted, so that the state is read once the activation is complete.
        PostMessageW(window, WM_APP, 0, 0);
    } else if (message == WM_APP) {
        append_line(g_events, "activated " + utf8(name_of(window)) + " " +
                                  (GetForegroundWindow() == window ? "1" : "0") + " " +
                                  (IsIconic(window) != FALSE ? "1" : "0"));
        if (!g_reported) SetTimer(g_timer_window, settle_timer, settle_ms, nullptr);
        return 0;
    } else if (message == WM_TIMER && wparam == settle_timer) {
        KillTimer(window, settle_timer);
        if (!g_reported) write_report();
        return 0;
    } else if (message == WM_TIMER && wparam == quit_timer) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND make(const wchar_t* name, const std::wstring& title, DWORD ex_style, HWND owner, bool visible) {
    HWND window = CreateWindowExW(ex_style, L"kavri_window_helper", title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 240,
                                  120, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) std::exit(3);
    g_windows.emplace_back(name, window);
    if (visible) ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 3) return 2;
    g_report = argv[1];
    const std::wstring tag = argv[2];
    const int extra = argc > 3 ? _wtoi(argv[3]) : 0;
    g_events = g_report + L".events";

    WNDCLASSW type{};
    type.lpfnWndProc = window_proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"kavri_window_helper";
    RegisterClassW(&type);

    HWND main_window = make(L"main", tag + L" 一 窓", 0, nullptr, true);
    make(L"second", tag + L" 二 窓", 0, nullptr, true);
    make(L"doomed", tag + L" 消える窓", 0, nullptr, true);
    make(L"long", tag + L" " + std::wstring(300, L'長'), 0, nullptr, true);
    make(L"tool", tag + L" tool", WS_EX_TOOLWINDOW, nullptr, true);
    make(L"owned", tag + L" owned", 0, main_window, true);
    make(L"owned_app", tag + L" owned app", WS_EX_APPWINDOW, main_window, true);
    make(L"untitled", L"", 0, nullptr, true);
    make(L"hidden", tag + L" hidden", 0, nullptr, false);
    // A window whose thread stops answering once it gets hang_message,
    // made on a thread of its own so that the others stay responsive.
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread([&tag, made] {
        make(L"hung", tag + L" 応答なし", 0, nullptr, true);
        SetEvent(made);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.message == hang_message) Sleep(60000);
            DispatchMessageW(&message);
        }
    }).detach();
    WaitForSingleObject(made, INFINITE);
    for (int i = 0; i < extra; ++i) make(L"extra", tag + L" extra " + std::to_wstring(i), 0, nullptr, true);

    g_timer_window = main_window;
    SetTimer(main_window, settle_timer, settle_ms, nullptr);
    SetTimer(main_window, quit_timer, 120000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
