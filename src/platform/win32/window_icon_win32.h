// The built-in window icon's pixels as a Windows icon, for the launcher
// window and for the tray when the program file carries no icon.
#pragma once

#include <windows.h>

namespace kavri::platform {

/// An icon of `size` pixels square made from the built-in 32 x 32 pixels;
/// nullptr when the system cannot make one. The caller destroys it.
HICON icon_from_window_icon_pixels(int size);

} // namespace kavri::platform
