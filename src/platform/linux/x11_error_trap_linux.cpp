#include "platform/linux/x11_error_trap_linux.h"

namespace kavri::platform {

namespace {

// Xlib's error handler takes no user data, so the trap of the moment is
// found here. Only one trap is ever set at a time: all users run on the
// main thread and never nest.
struct X11ErrorTrapState {
    Display* display = nullptr;
    int first_error = 0;
    XErrorHandler outer_handler = nullptr;
};

X11ErrorTrapState& state() {
    static X11ErrorTrapState s;
    return s;
}

int on_error(Display* display, XErrorEvent* event) {
    auto& s = state();
    if (display == s.display) {
        if (s.first_error == 0) s.first_error = event->error_code;
        return 0;
    }
    // Errors of other connections (the toolkit's own) keep their handler.
    return s.outer_handler ? s.outer_handler(display, event) : 0;
}

} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : m_display(display) {
    XSync(display, False);
    auto& s = state();
    s.display = display;
    s.first_error = 0;
    m_previous = XSetErrorHandler(on_error);
    s.outer_handler = m_previous;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
    state() = X11ErrorTrapState{};
}

int X11ErrorTrap::sync() {
    XSync(m_display, False);
    return state().first_error;
}

} // namespace kavri::platform
