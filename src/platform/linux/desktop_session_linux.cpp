#include "platform/linux/desktop_session_linux.h"

#include "core/log.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace kavri {
namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

constexpr const char* toggle_hint =
    "bind a key to the command `kavri --toggle` in the desktop's own keyboard settings "
    "(see the README or `man kavri`)";

} // namespace

bool check_desktop_session() {
    const char* session_type = std::getenv("XDG_SESSION_TYPE");
    const bool wayland = set("WAYLAND_DISPLAY") || (session_type && std::string_view(session_type) == "wayland");
    if (!wayland) return true;
    if (!set("DISPLAY")) {
        log_error(std::string("this Wayland session has no X server: kavri needs XWayland for its window and "
                              "hotkey; with XWayland running, ") +
                  toggle_hint);
        return false;
    }
    // XGrabKey under XWayland sees keys only while an X11 window has the focus.
    log_info(std::string("Wayland session: the global hotkey reaches kavri only while an X11 window has the "
                         "focus; to open it from anywhere, ") +
             toggle_hint);
    return true;
}

} // namespace kavri
