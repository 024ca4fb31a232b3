// Desktop notifications as balloons of the tray icon (shown as toasts by
// Windows 10 and 11). Explorer takes the request and shows the balloon on
// its own time, so the call returns at once.
#include "platform/desktop_notification.h"

#include "core/log.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/message_window_win32.h"
#include "platform/win32/notify_icon_win32.h"

#include <windows.h>

#include <shellapi.h>

#include <deque>
#include <utility>

namespace kavri::platform {
namespace {

struct Notification {
    std::string summary;
    std::string body;
};

// A program whose tray icon never comes would otherwise collect them all.
constexpr std::size_t most_waiting_notifications = 8;

struct NotificationState {
    std::deque<Notification> waiting; // main thread only
};

NotificationState& state() {
    static NotificationState s;
    return s;
}

void show_balloon(const Notification& notification) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = message_window();
    data.uID = notify_icon_id;
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    std::wstring title = wide_from_utf8(notification.summary);
    std::wstring text = wide_from_utf8(notification.body);
    // An empty text takes the balloon away instead of showing one.
    if (text.empty()) std::swap(title, text);
    if (text.empty()) return;
    fit_notify_field(title, std::size(data.szInfoTitle)).copy(data.szInfoTitle, std::size(data.szInfoTitle) - 1);
    fit_notify_field(text, std::size(data.szInfo)).copy(data.szInfo, std::size(data.szInfo) - 1);
    if (Shell_NotifyIconW(NIM_MODIFY, &data) == FALSE)
        log_warning("the desktop notification \"" + notification.summary +
                    "\" was not shown: the notification area refused it");
}

} // namespace

std::wstring fit_notify_field(std::wstring_view text, std::size_t field_size) {
    if (field_size < 2) return {};
    if (text.size() < field_size) return std::wstring(text);
    std::size_t kept = field_size - 2; // room for the ellipsis and the zero
    if (kept > 0 && IS_HIGH_SURROGATE(text[kept - 1])) --kept;
    return std::wstring(text.substr(0, kept)) + L'\u2026';
}

void show_waiting_notifications() {
    auto waiting = std::exchange(state().waiting, {});
    for (const Notification& notification : waiting) show_balloon(notification);
}

void show_desktop_notification(const std::string& summary, const std::string& body) {
    if (notify_icon_shown()) {
        show_balloon({summary, body});
        return;
    }
    // Shown once the tray icon is there: at start-up the tray comes first,
    // so a wait means its icon was refused.
    log_info("the desktop notification \"" + summary + "\" waits for the tray icon");
    auto& waiting = state().waiting;
    if (waiting.size() == most_waiting_notifications) {
        log_warning("the desktop notification \"" + waiting.front().summary +
                    "\" was not shown: the tray icon that shows notifications is not there");
        waiting.pop_front();
    }
    waiting.push_back({summary, body});
}

} // namespace kavri::platform
