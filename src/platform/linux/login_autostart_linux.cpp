// The session starts what the XDG autostart folder holds.
#include "platform/login_autostart.h"

#include "platform/files/utf8_path.h"
#include "platform/linux/autostart_entry_linux.h"

namespace kavri::platform {

std::expected<std::string, std::string> set_login_autostart(bool on, const std::filesystem::path& program) {
    return set_autostart(on, utf8_from_path(program));
}

} // namespace kavri::platform
