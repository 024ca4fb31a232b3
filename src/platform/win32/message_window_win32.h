// The backend's one hidden window, which receives the messages of its
// services: hotkey presses, tray icon callbacks, clipboard changes, the
// loop's own tasks, and the session ending.
//
// It is a top-level window that is never shown rather than a message-only
// one (HWND_MESSAGE): message-only windows get no broadcasts, and both the
// end of the session (WM_QUERYENDSESSION, WM_ENDSESSION) and a restarted
// Explorer ("TaskbarCreated") reach a program only through its top-level
// windows.
#pragma once

#include <windows.h>

#include <functional>

namespace kavri::platform {

/// Answers one message: the window procedure's result for it.
using MessageHandler = std::function<LRESULT(WPARAM wparam, LPARAM lparam)>;

/// Makes the window on the calling thread, which must be the main thread;
/// false (with a log line) when Windows refuses. Later calls do nothing.
bool create_message_window();

/// Destroys the window, once the services that use it have let it go;
/// the handlers stay for a window made later.
void destroy_message_window();

/// The window, or nullptr before create_message_window succeeded.
HWND message_window();

/// From now on `handler` answers `message` (a WM_APP id from
/// new_message_id, a registered message, or a system one such as WM_HOTKEY),
/// in place of any handler set for it before; an empty handler removes it.
/// Messages without a handler get the default treatment. Main thread only.
void set_message_handler(UINT message, MessageHandler handler);

/// A message id in the WM_APP range that no other caller has been given.
UINT new_message_id();

} // namespace kavri::platform
