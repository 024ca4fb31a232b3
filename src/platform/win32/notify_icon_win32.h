// The program's one icon in the notification area. The tray menu puts it
// there (tray_win32.cpp); desktop notifications are shown as its balloons
// (desktop_notification_win32.cpp), since Windows shows a program's
// notification only through an icon of its own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kavri::platform {

/// The icon's id among the icons of the backend's message window.
inline constexpr UINT notify_icon_id = 1;

/// True while the icon is in the notification area (until Explorer goes).
bool notify_icon_shown();

/// Shows the notifications that came before the icon could show them.
/// Called each time the icon has been added.
void show_waiting_notifications();

/// The longest start of `text` that fits a text field of `field_size`
/// characters with its terminating zero, cut between two code points and
/// ending in "…" when it is shorter than `text`.
std::wstring fit_notify_field(std::wstring_view text, std::size_t field_size);

} // namespace kavri::platform
