// What kind of desktop session the program starts in, and what the user must
// be told about it before the window opens.
#pragma once

namespace kavri {

/// False (after a message on stderr) when the program cannot run here: a
/// Wayland session without XWayland. In a Wayland session with XWayland it
/// says once how far the hotkey reaches and returns true.
bool check_desktop_session();

} // namespace kavri
