// A user's clicks on the tray under wine: xdotool on the X display at the
// icon's place in wine's tray window and at the places of the open menu's
// items, which the menu itself gives. Shared by the tray's tests and the
// program's journeys.
#pragma once

#include "platform/files/win32/wide_text_win32.h"
#include "win32_test_support.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavri::testing::tray {

using Clock = std::chrono::steady_clock;

// xdotool on the X display wine draws on. Wine starts a program of the
// host but hands it neither DISPLAY nor a handle to wait on, so the shell
// is given both: the display on its command line, its end in a file.
inline bool xdotool(const std::string& arguments) {
    static std::atomic<int> runs = 0;
    wchar_t display[64] = {};
    GetEnvironmentVariableW(L"DISPLAY", display, std::size(display));
    const std::string done =
        "/tmp/kavri-tray-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
    const std::string line =
        "/bin/sh -c \"DISPLAY=" + utf8_from_wide(display) + " xdotool " + arguments + "; touch " + done + "\"";
    std::wstring wide(line.begin(), line.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    const std::string windows_done = "Z:" + done;
    const auto deadline = Clock::now() + 10s;
    while (GetFileAttributesA(windows_done.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (Clock::now() > deadline) return false;
        Sleep(20);
    }
    DeleteFileA(windows_done.c_str());
    return true;
}

inline bool click_at(POINT at, int button) {
    return xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.2 click " +
                   std::to_string(button));
}

// The icons of wine's tray: windows of the X11 driver's icon class, inside
// its own tray window when no XEmbed tray runs, or docked in one.
inline bool is_tray_icon(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, std::size(name));
    return std::wstring_view(name) == L"__winex11_tray_icon" && IsWindowVisible(window);
}

inline std::vector<HWND> tray_icon_windows() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM into) -> BOOL {
            auto& list = *reinterpret_cast<std::vector<HWND>*>(into);
            if (is_tray_icon(window)) list.push_back(window);
            EnumChildWindows(
                window,
                [](HWND child, LPARAM children) -> BOOL {
                    if (is_tray_icon(child)) reinterpret_cast<std::vector<HWND>*>(children)->push_back(child);
                    return TRUE;
                },
                into);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

inline POINT centre(const RECT& rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

// The one icon of the tray (the tests take turns, and an icon whose window
// is gone leaves within seconds), once it has kept its place for a while:
// wine's tray window shows up with the first icon and the window manager
// then moves it and may give it the focus, which would close a menu.
inline std::optional<POINT> wait_for_tray_icon() {
    std::optional<POINT> at;
    RECT last{};
    auto since = Clock::now();
    pump_until(
        [&] {
            const auto icons = tray_icon_windows();
            RECT rect{};
            if (icons.size() != 1 || !GetWindowRect(icons.front(), &rect)) {
                since = Clock::now();
                return false;
            }
            if (!EqualRect(&rect, &last)) {
                last = rect;
                since = Clock::now();
            }
            at = centre(rect);
            return Clock::now() - since > 700ms;
        },
        10s);
    if (Clock::now() - since <= 700ms) return std::nullopt;
    return at;
}

// The menus shown by this process: the top menu first, then its submenus
// as they open.
inline std::vector<HMENU> open_menus() {
    std::vector<std::pair<HWND, HMENU>> menus;
    EnumWindows(
        [](HWND window, LPARAM into) -> BOOL {
            wchar_t name[16] = {};
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            GetClassNameW(window, name, std::size(name));
            if (process == GetCurrentProcessId() && std::wstring_view(name) == L"#32768" &&
                IsWindowVisible(window)) {
                DWORD_PTR menu = 0;
                SendMessageTimeoutW(window, MN_GETHMENU, 0, 0, SMTO_ABORTIFHUNG, 2000, &menu);
                if (menu != 0)
                    reinterpret_cast<std::vector<std::pair<HWND, HMENU>>*>(into)->emplace_back(
                        window, reinterpret_cast<HMENU>(menu));
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&menus));
    std::vector<HMENU> ordered;
    for (const auto& [window, menu] : menus) {
        bool is_submenu = false;
        for (const auto& [other_window, other] : menus)
            for (int i = 0; i < GetMenuItemCount(other); ++i)
                if (GetSubMenu(other, i) == menu) is_submenu = true;
        if (is_submenu)
            ordered.push_back(menu);
        else
            ordered.insert(ordered.begin(), menu);
    }
    return ordered;
}

// The label as the menu draws it: "&&" is one "&", a lone "&" underlines.
inline std::string shown_label(HMENU menu, int position) {
    wchar_t text[4096] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, std::size(text), MF_BYPOSITION);
    std::wstring shown;
    for (const wchar_t* c = text; *c != 0; ++c) {
        if (*c == L'&') {
            if (c[1] != L'&') continue;
            ++c;
        }
        shown += *c;
    }
    return utf8_from_wide(shown);
}

inline std::vector<std::string> labels(HMENU menu) {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) out.push_back(shown_label(menu, i));
    return out;
}

// Somewhere on the item that is on the screen: a long label makes the menu
// wider than the screen.
inline POINT item_point(HMENU menu, int position) {
    RECT rect{};
    GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &rect);
    POINT at = centre(rect);
    at.x = std::min(at.x, rect.left + 40);
    return at;
}

// What is at `at`, for the message of a click that did nothing.
inline std::string window_at(POINT at) {
    const HWND window = WindowFromPoint(at);
    wchar_t name[64] = {};
    GetClassNameW(window, name, std::size(name));
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return " (at " + std::to_string(at.x) + "," + std::to_string(at.y) + " is a " + utf8_from_wide(name) + " of " +
           (process == GetCurrentProcessId() ? "this process" : "process " + std::to_string(process)) + ")";
}

} // namespace kavri::testing::tray
