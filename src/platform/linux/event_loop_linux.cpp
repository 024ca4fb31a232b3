#include "event_loop.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace kavri::platform {
namespace {

int exit_code = 0;
bool exit_requested = false;

} // namespace

bool init_desktop(int& argc, char**& argv) {
    // The hotkey, window list and clipboard code talk X11 directly, so GTK
    // must use X11 too (under a Wayland session that means XWayland).
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("kavri: cannot open the X display (is DISPLAY set?)\n", stderr);
        return false;
    }
    return true;
}

int run_event_loop() {
    // An exit asked for before the loop runs (during start-up) still ends it.
    if (!exit_requested) gtk_main();
    return exit_code;
}

void exit_event_loop(int code) {
    exit_code = code;
    exit_requested = true;
    if (gtk_main_level() > 0) gtk_main_quit();
}

UserEventTime current_event_time() { return gtk_get_current_event_time(); }

} // namespace kavri::platform
