// Starting the program when the user logs in, written and removed only when
// the user asks for it (`kavri --autostart on|off`).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kavri::platform {

/// Makes the desktop start `program` (an absolute path) at login, or no
/// longer. The text says what was done, the error what failed and why.
std::expected<std::string, std::string> set_login_autostart(bool on, const std::filesystem::path& program);

} // namespace kavri::platform
