// The tray icon through Shell_NotifyIconW (version 4 of its callback) on the
// backend's message window, and its menu through TrackPopupMenuEx.
#include "platform/tray.h"

#include "core/log.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/message_window_win32.h"
#include "platform/win32/notify_icon_win32.h"
#include "platform/win32/window_icon_win32.h"
#include "platform/window_icon.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <utility>

namespace kavri::platform {
namespace {

struct TrayState {
    bool wanted = false;  // set_tray_menu has asked for the icon
    bool created = false; // the icon was added once: the actions are fixed
    bool shown = false;   // the icon is in the notification area now
    bool menu_open = false;
    UINT callback_message = 0;
    UINT taskbar_created = 0;
    HICON icon = nullptr;
    std::vector<TrayMenuItem> menu;
    TrayActions actions;

    TrayState() = default;
    TrayState(const TrayState&) = delete;
    TrayState& operator=(const TrayState&) = delete;
    // An icon left behind stays in the notification area until the pointer
    // passes over it.
    ~TrayState();
};

TrayState& state() {
    static TrayState s;
    return s;
}

NOTIFYICONDATAW icon_data(UINT flags) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = message_window();
    data.uID = notify_icon_id;
    data.uFlags = flags;
    return data;
}

TrayState::~TrayState() {
    if (shown) {
        NOTIFYICONDATAW data = icon_data(0);
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    if (icon != nullptr) DestroyIcon(icon);
}

// The icon the program's resources carry (the one Explorer shows for the
// file too), at the notification area's size for the screen's scale; else
// the window icon's pixels, which every build has.
HICON load_program_icon() {
    HICON resource = nullptr;
    if (SUCCEEDED(LoadIconMetric(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), LIM_SMALL, &resource)))
        return resource;
    return icon_from_window_icon_pixels(default_window_icon_size);
}

// Adds the icon, or finds it there already: at logon Explorer may answer an
// add too late for the call and still show the icon.
bool add_icon(TrayState& s) {
    // No tooltip: the icon and its menu say what it is.
    NOTIFYICONDATAW data = icon_data(NIF_MESSAGE | NIF_ICON);
    data.uCallbackMessage = s.callback_message;
    data.hIcon = s.icon;
    if (Shell_NotifyIconW(NIM_ADD, &data) == FALSE && Shell_NotifyIconW(NIM_MODIFY, &data) == FALSE) return false;
    data.uVersion = NOTIFYICON_VERSION_4;
    if (Shell_NotifyIconW(NIM_SETVERSION, &data) == FALSE)
        log_warning("the tray icon keeps the old click messages: the notification area refused version 4");
    s.shown = true;
    show_waiting_notifications();
    return true;
}

// A menu's "&" marks the next letter as its shortcut; a title shows its own.
std::wstring menu_label(const std::string& label) {
    std::wstring out;
    for (const wchar_t c : wide_from_utf8(label)) {
        if (c == L'&') out += L'&';
        out += c;
    }
    return out;
}

// Command ids are positions in `ids` plus one: zero is "nothing chosen".
void append_items(HMENU menu, const std::vector<TrayMenuItem>& items, std::vector<std::string>& ids) {
    for (const TrayMenuItem& item : items) {
        const std::wstring label = menu_label(item.label);
        if (!item.children.empty()) {
            const HMENU submenu = CreatePopupMenu();
            if (submenu == nullptr) {
                log_warning("the tray menu leaves out \"" + item.label + "\": no submenu could be made");
                continue;
            }
            append_items(submenu, item.children, ids);
            if (AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), label.c_str()) ==
                FALSE) {
                log_warning("the tray menu leaves out \"" + item.label + "\"");
                DestroyMenu(submenu);
            }
            continue;
        }
        ids.push_back(item.id);
        if (AppendMenuW(menu, MF_STRING, ids.size(), label.c_str()) == FALSE)
            log_warning("the tray menu leaves out \"" + item.label + "\"");
    }
}

// The menu is made anew from the items each time it opens, so a swap costs
// nothing until it is shown, and the ids a choice runs are those of the
// menu that was on screen.
void open_menu(POINT at) {
    auto& s = state();
    if (s.menu_open) return; // a click that the open menu let through
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        log_warning("the tray menu cannot be shown: no menu could be made");
        return;
    }
    std::vector<std::string> ids;
    append_items(menu, s.menu, ids);
    const HWND window = message_window();
    // Without the foreground the menu would not close when the user clicks
    // elsewhere; the window the menu took it from gets it back, if it is
    // ours (the launcher window just shown by the same click).
    const HWND before = GetForegroundWindow();
    SetForegroundWindow(window);
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON;
    flags |= GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    s.menu_open = true;
    const auto chosen = static_cast<std::size_t>(TrackPopupMenuEx(menu, flags, at.x, at.y, window, nullptr));
    s.menu_open = false;
    // The next message lets the menu close properly when it is opened again.
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
    DWORD owner = 0;
    if (before != nullptr && before != window && GetForegroundWindow() == window &&
        GetWindowThreadProcessId(before, &owner) != 0 && owner == GetCurrentProcessId() && IsWindowVisible(before))
        SetForegroundWindow(before);
    if (chosen > 0 && chosen <= ids.size()) run_tray_menu_item(ids[chosen - 1], s.actions);
}

POINT event_point(WPARAM wparam) {
    POINT at{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
    if (at.x == 0 && at.y == 0) GetCursorPos(&at);
    return at;
}

// Version 4: the event in the low word of lparam, the icon's anchor point in
// wparam. A left click brings WM_LBUTTONUP and then NIN_SELECT; only the
// first counts, or every click would toggle twice. Enter on the icon
// (NIN_KEYSELECT) is the keyboard's left click; the menu key and a right
// click arrive as WM_CONTEXTMENU.
LRESULT on_icon_event(WPARAM wparam, LPARAM lparam) {
    auto& s = state();
    switch (LOWORD(lparam)) {
    case WM_LBUTTONUP:
    case NIN_KEYSELECT:
        if (s.menu_open) break;
        if (s.actions.toggle_window) s.actions.toggle_window();
        open_menu(event_point(wparam));
        break;
    case WM_CONTEXTMENU: open_menu(event_point(wparam)); break;
    default: break;
    }
    return 0;
}

// A new Explorer (after a crash or a restart) starts with an empty
// notification area and tells every top-level window so. It is also the
// first chance for an icon that an Explorer still starting refused.
LRESULT on_taskbar_created(WPARAM, LPARAM) {
    auto& s = state();
    s.shown = false;
    if (!s.wanted) return 0;
    if (add_icon(s))
        s.created = true;
    else
        log_warning("the tray icon could not be put in the new notification area");
    return 0;
}

} // namespace

bool notify_icon_shown() { return state().shown; }

std::expected<void, std::string> set_tray_menu(const std::vector<TrayMenuItem>& menu, const TrayActions& actions) {
    auto& s = state();
    s.menu = menu;
    if (s.created) return {};

    if (message_window() == nullptr) return std::unexpected("the tray icon needs the program's hidden window");
    if (s.callback_message == 0) {
        s.callback_message = new_message_id();
        set_message_handler(s.callback_message, on_icon_event);
        s.taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
        if (s.taskbar_created != 0) {
            set_message_handler(s.taskbar_created, on_taskbar_created);
            // A program run as administrator gets the broadcast of the
            // ordinary Explorer only when it lets it through.
            ChangeWindowMessageFilterEx(message_window(), s.taskbar_created, MSGFLT_ALLOW, nullptr);
        }
    }
    if (s.icon == nullptr) s.icon = load_program_icon();
    if (s.icon == nullptr) return std::unexpected("the tray icon's image could not be made");
    s.actions = actions;
    s.wanted = true;
    if (!add_icon(s)) return std::unexpected("the notification area did not take the tray icon");
    s.created = true;
    return {};
}

void remove_tray_icon() {
    auto& s = state();
    if (s.shown) {
        NOTIFYICONDATAW data = icon_data(0);
        if (Shell_NotifyIconW(NIM_DELETE, &data) == FALSE) log_info("the tray icon was gone from the tray already");
    }
    // Set again, on the hidden window of the time, by the next icon.
    if (s.callback_message != 0) set_message_handler(s.callback_message, nullptr);
    if (s.taskbar_created != 0) set_message_handler(s.taskbar_created, nullptr);
    if (s.icon != nullptr) DestroyIcon(s.icon);
    s.icon = nullptr;
    s.callback_message = 0;
    s.taskbar_created = 0;
    s.shown = false;
    s.created = false;
    s.wanted = false;
    s.menu.clear();
    s.actions = {};
}

} // namespace kavri::platform
