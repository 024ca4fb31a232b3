// Catching the X errors that one display's requests cause, for a short
// stretch of main-thread code (Xlib's error handler is process-wide).
#pragma once

#include <X11/Xlib.h>

namespace kavri::platform {

class X11ErrorTrap {
public:
    /// Flushes what is already queued so that earlier errors stay outside.
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    /// Waits until the server has handled every request so far and returns
    /// the first error code seen on the display since the trap was set, or 0.
    int sync();

private:
    Display* m_display;
    XErrorHandler m_previous;
};

} // namespace kavri::platform
