/*
 * Keeps the program to start at login as UTF-8 text in the null desktop; neither switching on nor
 * off can be refused here.
 */
#include "platform/login_autostart.h"

#include "platform/files/utf8_path.h"
#include "platform/null/desktop_state_null.h"

namespace kavri::platform {

std::expected<std::string, std::string> set_login_autostart(bool on, const std::filesystem::path& program) {
    auto& desktop = null_desktop();
    if (on) {
        desktop.autostart_program = utf8_from_path(program);
        return "autostart on: " + *desktop.autostart_program;
    }
    // Read before the reset, which would make both answers "already off".
    const bool was_on = desktop.autostart_program.has_value();
    desktop.autostart_program.reset();
    return was_on ? std::string("autostart off") : std::string("autostart was already off");
}

} // namespace kavri::platform
