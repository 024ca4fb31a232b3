// The program's command line, read before anything of the desktop is opened,
// so that --help, --version and the remote-control options work without an
// X server.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavri {

enum class CommandLineAction {
    run,           // stay resident with the launcher window (the default)
    help,
    version,
    autostart_on,  // write the login autostart entry
    autostart_off, // remove it
    toggle,        // ask the running copy to act as its hotkey does
    show,
    hide,
    quit,          // ask the running copy to end, as its tray's quit item does
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::run;
    // Only with `run`: used by tests and benchmarks.
    std::optional<std::string> screenshot_path;
    bool exit_when_loaded = false;
};

/// `args` excludes the program name. Fails with a one-line reason on an
/// unknown option, a missing or wrong value, or two options that exclude
/// each other; the caller prints the usage after it.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args);

/// The usage text printed by --help and after a command-line error.
extern const char* const command_line_usage;

} // namespace kavri
