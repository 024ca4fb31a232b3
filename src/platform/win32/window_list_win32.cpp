// The top-level windows that have a task bar button, found with EnumWindows,
// and activation with SetForegroundWindow.
#include "platform/window_list.h"

#include "core/log.h"
#include "core/row_icons.h"
#include "core/window_rules.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/icon_pixels_win32.h"
#include "platform/win32/shell_icon_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <dwmapi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace kavri::platform {

namespace {

// Handle values are 32-bit numbers on every Windows, so that 32- and 64-bit
// programs can pass them to each other; the id is the handle's value.
std::uint32_t id_of(HWND window) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)); }

HWND window_of(std::uint32_t id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }

bool is_cloaked(HWND window) {
    DWORD cloaked = 0;
    // Without a desktop compositor (older systems, wine) the attribute is
    // unknown, and nothing is cloaked.
    if (FAILED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked))) return false;
    return cloaked != 0;
}

// The task bar's own rule: a visible window gets a button when it has no
// owner or asks for one (WS_EX_APPWINDOW), and never as a tool window.
// Cloaked windows are those of other virtual desktops and suspended store
// apps, which the task bar does not show either.
bool has_taskbar_button(HWND window) {
    // Most top-level windows of a Windows session are hidden ones, so that
    // is asked first.
    if (IsWindowVisible(window) == FALSE) return false;
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    if ((ex_style & WS_EX_TOOLWINDOW) != 0) return false;
    if ((ex_style & WS_EX_APPWINDOW) == 0 && GetWindow(window, GW_OWNER) != nullptr) return false;
    return !is_cloaked(window);
}

WindowFacts window_facts(HWND window, DWORD process, HWND shell) {
    WindowFacts facts;
    facts.dock_or_desktop = window == shell;
    facts.skip_taskbar = !has_taskbar_button(window);
    facts.own = process == GetCurrentProcessId();
    return facts;
}

// For another process's window this reads the title Windows keeps, without
// sending the window a message, so a hung program cannot stall the list.
// Most titles fit the first buffer, which saves asking for the length.
std::string window_title(HWND window) {
    std::wstring title(256, L'\0');
    int copied = GetWindowTextW(window, title.data(), static_cast<int>(title.size()));
    if (copied == static_cast<int>(title.size()) - 1) {
        title.resize(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1);
        copied = GetWindowTextW(window, title.data(), static_cast<int>(title.size()));
    }
    title.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return utf8_from_wide(title);
}

// The program's file name without ".exe": what the user sees in the task
// manager, and what a title often ends with ("Untitled - Notepad").
std::string process_name(DWORD process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (handle == nullptr) return {};
    std::wstring image(MAX_PATH, L'\0');
    for (;;) {
        auto size = static_cast<DWORD>(image.size());
        if (QueryFullProcessImageNameW(handle, 0, image.data(), &size) != FALSE) {
            image.resize(size);
            break;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || image.size() >= 32768) {
            image.clear();
            break;
        }
        image.resize(image.size() * 2);
    }
    CloseHandle(handle);
    std::wstring_view name(image);
    if (const auto slash = name.find_last_of(L"\\/"); slash != std::wstring_view::npos)
        name.remove_prefix(slash + 1);
    if (name.size() > 4 && CompareStringOrdinal(name.data() + name.size() - 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL)
        name.remove_suffix(4);
    return utf8_from_wide(name);
}

// Store apps' windows are frames that ApplicationFrameHost.exe draws, one
// process for every such app; the app itself runs in the process of the
// window the frame hosts, a child of the frame.
bool is_frame_host(const std::string& name) { return _stricmp(name.c_str(), "ApplicationFrameHost") == 0; }

struct HostedSearch {
    DWORD frame_process = 0;
    DWORD hosted_process = 0;
};

BOOL CALLBACK find_hosted_process(HWND child, LPARAM context) {
    auto& search = *reinterpret_cast<HostedSearch*>(context);
    DWORD process = 0;
    if (GetWindowThreadProcessId(child, &process) == 0 || process == search.frame_process) return TRUE;
    search.hosted_process = process;
    return FALSE;
}

// The app in the frame; empty when the frame hosts none now (a suspended
// app's frame may be empty).
std::string hosted_app_name(HWND frame, DWORD frame_process) {
    HostedSearch search{frame_process, 0};
    EnumChildWindows(frame, find_hosted_process, reinterpret_cast<LPARAM>(&search));
    return search.hosted_process != 0 ? process_name(search.hosted_process) : std::string();
}

// The window's own icon, asked with a short timeout so that a window that
// has stopped answering holds the list up for that long at most; else the
// icon of its window class, which needs no answer from the window. A row
// larger than a small icon (a monitor scaled above 100 %) takes the big one
// first; either is made no larger than the row.
std::string window_icon(HWND window, int side) {
    constexpr UINT answer_ms = 100;
    constexpr int small_icon_side = row_icon_size;
    const bool big_first = side > small_icon_side;
    const std::array<WPARAM, 3> kinds = big_first ? std::array<WPARAM, 3>{ICON_BIG, ICON_SMALL2, ICON_SMALL}
                                                  : std::array<WPARAM, 3>{ICON_SMALL2, ICON_SMALL, ICON_BIG};
    HICON icon = nullptr;
    for (const WPARAM kind : kinds) {
        DWORD_PTR answer = 0;
        SetLastError(ERROR_SUCCESS);
        const LRESULT sent = SendMessageTimeoutW(window, WM_GETICON, kind, 0, SMTO_ABORTIFHUNG, answer_ms, &answer);
        // A window that did not answer in time is not asked again.
        if (sent == 0 && (GetLastError() == ERROR_TIMEOUT || IsHungAppWindow(window) != FALSE)) break;
        icon = reinterpret_cast<HICON>(answer);
        if (icon != nullptr) break;
    }
    const std::array<int, 2> class_kinds =
        big_first ? std::array<int, 2>{GCLP_HICON, GCLP_HICONSM} : std::array<int, 2>{GCLP_HICONSM, GCLP_HICON};
    for (const int kind : class_kinds)
        if (icon == nullptr) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, kind));
    if (icon == nullptr) return {};
    auto pixels = icon_pixels(icon);
    if (pixels && (pixels->width > side || pixels->height > side)) pixels = icon_pixels_at(icon, side);
    return pixels ? register_row_icon({.name = {}, .pixels = std::move(*pixels)}) : std::string();
}

// Each window's icon is asked for once, when the window is first listed,
// and again after a change of the rows' side: asking every window on every
// keystroke would be a message to every program each time.
struct KnownIcon {
    std::string path;
    int side = 0;
};
std::unordered_map<HWND, KnownIcon>& known_icons() {
    static std::unordered_map<HWND, KnownIcon> icons;
    return icons;
}

struct Listing {
    HWND shell = GetShellWindow(); // the desktop's own window, which Explorer draws
    std::vector<OpenWindowInfo> rows;
    std::unordered_map<DWORD, std::string> names; // one look-up per process
    int side = shell_row_icon_side();
    std::unordered_map<HWND, KnownIcon> icons; // those of the listed windows
};

BOOL CALLBACK add_window(HWND window, LPARAM context) {
    auto& listing = *reinterpret_cast<Listing*>(context);
    DWORD process = 0;
    if (GetWindowThreadProcessId(window, &process) == 0) return TRUE; // closed meanwhile
    if (!is_listed_window(window_facts(window, process, listing.shell))) return TRUE;
    std::string title = window_title(window);
    if (title.empty()) return TRUE;
    auto name = listing.names.find(process);
    if (name == listing.names.end()) name = listing.names.emplace(process, process_name(process)).first;
    std::string app_name = name->second;
    if (is_frame_host(app_name)) {
        if (std::string hosted = hosted_app_name(window, process); !hosted.empty()) app_name = std::move(hosted);
    }
    const auto icon = known_icons().find(window);
    std::string icon_path = icon != known_icons().end() && icon->second.side == listing.side
                                ? icon->second.path
                                : window_icon(window, listing.side);
    listing.icons.emplace(window, KnownIcon{icon_path, listing.side});
    listing.rows.push_back(
        OpenWindowInfo{id_of(window), std::move(title), std::move(app_name), std::move(icon_path)});
    return TRUE;
}

void bring_to_front(HWND window) {
    // The asynchronous form: a hung program must not hold up the caller.
    if (IsIconic(window) != FALSE) ShowWindowAsync(window, SW_RESTORE);
    // Windows grants this to the program the user is working in, which the
    // launcher is while its window has the keyboard; otherwise the target's
    // task bar button flashes instead.
    if (SetForegroundWindow(window) == FALSE)
        log_warning("window " + std::to_string(id_of(window)) + " was not brought to the front");
}

} // namespace

std::expected<std::vector<OpenWindowInfo>, std::string> list_open_windows() {
    Listing listing;
    // EnumWindows goes through the top-level windows from the top of the
    // Z order down, the order Alt+Tab shows them in.
    if (EnumWindows(add_window, reinterpret_cast<LPARAM>(&listing)) == FALSE)
        return std::unexpected("the windows could not be listed: " + windows_error_text(GetLastError()));
    // Closed windows are forgotten (a new window may get their handle).
    known_icons() = std::move(listing.icons);
    return std::move(listing.rows);
}

void activate_window(std::uint32_t id, std::string_view app_name) {
    const auto listed = list_open_windows();
    if (!listed) {
        log_warning(listed.error() + ": window " + std::to_string(id) + " was not activated");
        return;
    }
    std::vector<std::string> titles;
    titles.reserve(listed->size());
    for (const auto& row : *listed) {
        if (row.id == id) {
            bring_to_front(window_of(id));
            return;
        }
        titles.push_back(row.title);
    }
    if (const auto i = match_window_title(titles, app_name)) bring_to_front(window_of((*listed)[*i].id));
}

} // namespace kavri::platform
