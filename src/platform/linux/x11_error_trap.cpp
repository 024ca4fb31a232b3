#include "x11_error_trap.h"

namespace kavri::platform {

namespace {

// Only one trap is ever set at a time: all users run on the main thread and
// never nest.
Display* trapped_display = nullptr;
int first_error = 0;
XErrorHandler outer_handler = nullptr;

int on_error(Display* display, XErrorEvent* event) {
    if (display == trapped_display) {
        if (first_error == 0) first_error = event->error_code;
        return 0;
    }
    // Errors of other connections (the toolkit's own) keep their handler.
    return outer_handler ? outer_handler(display, event) : 0;
}

} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : m_display(display) {
    XSync(display, False);
    trapped_display = display;
    first_error = 0;
    m_previous = XSetErrorHandler(on_error);
    outer_handler = m_previous;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
    trapped_display = nullptr;
    outer_handler = nullptr;
}

int X11ErrorTrap::sync() {
    XSync(m_display, False);
    return first_error;
}

} // namespace kavri::platform
