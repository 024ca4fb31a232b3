// The user's login autostart entry (an XDG desktop entry in the autostart
// folder), written and removed only when the user asks for it.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

/// $XDG_CONFIG_HOME/autostart when that is an absolute path, else
/// ~/.config/autostart; nullopt when neither can be determined.
std::optional<std::filesystem::path> autostart_folder();

/// The desktop entry text that starts `program` (an absolute path) at login.
std::string autostart_entry(std::string_view program);

/// One argument of a desktop entry's Exec key, quoted and escaped where it
/// has to be so that the session starts exactly this path.
std::string desktop_exec_argument(std::string_view argument);

/// Writes (on) or removes (off) the entry; the text says what was done, the
/// error what failed and why.
std::expected<std::string, std::string> set_autostart(bool on, std::string_view program);

} // namespace kavri
