// The top-level windows that have a task bar button, found with EnumWindows,
// and activation with SetForegroundWindow.
#include "open_windows.h"

#include "log.h"
#include "wide_text.h"
#include "window_rules.h"
#include "windows_error_win32.h"

#include <windows.h>

#include <dwmapi.h>

#include <cstdint>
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

struct Listing {
    HWND shell = GetShellWindow(); // the desktop's own window, which Explorer draws
    std::vector<OpenWindowInfo> rows;
    std::unordered_map<DWORD, std::string> names; // one look-up per process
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
    listing.rows.push_back(OpenWindowInfo{id_of(window), std::move(title), name->second, {}});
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
