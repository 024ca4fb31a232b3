#include "command_line.h"

namespace kavri {

const char* const command_line_usage =
    "usage: kavri [OPTION]\n"
    "With no option, kavri stays resident: the hotkey (Ctrl+Space unless the\n"
    "settings say otherwise) or the tray icon shows and hides the launcher.\n"
    "\n"
    "  --toggle             show the running kavri's launcher, or hide it when shown\n"
    "  --show               show the running kavri's launcher and give it the focus\n"
    "  --hide               hide the running kavri's launcher\n"
    "  --autostart on|off   start kavri at login, or no longer\n"
    "  --version            print the version and exit\n"
    "  --help               print this help and exit\n"
    "\n"
    "For tests and benchmarks:\n"
    "  --screenshot FILE    once the page has drawn, show the launcher, save a PNG\n"
    "                       of it to FILE and exit\n"
    "  --exit-when-loaded   print the time from start to the loaded page and exit\n";

namespace {

std::optional<CommandLineAction> action_option(std::string_view arg) {
    if (arg == "--help" || arg == "-h") return CommandLineAction::help;
    if (arg == "--version") return CommandLineAction::version;
    if (arg == "--toggle") return CommandLineAction::toggle;
    if (arg == "--show") return CommandLineAction::show;
    if (arg == "--hide") return CommandLineAction::hide;
    return std::nullopt;
}

std::expected<CommandLineAction, std::string> autostart_action(std::string_view value) {
    if (value == "on") return CommandLineAction::autostart_on;
    if (value == "off") return CommandLineAction::autostart_off;
    return std::unexpected("--autostart takes on or off, not '" + std::string(value) + "'");
}

} // namespace

std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args) {
    CommandLine line;
    bool action_given = false;
    auto set_action = [&](CommandLineAction action, std::string_view arg) -> std::expected<void, std::string> {
        if (action_given) return std::unexpected(std::string(arg) + " cannot be combined with another action");
        line.action = action;
        action_given = true;
        return {};
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::expected<void, std::string> step;
        if (auto action = action_option(arg)) {
            step = set_action(*action, arg);
        } else if (arg == "--autostart" || arg.starts_with("--autostart=")) {
            std::string_view value;
            if (arg == "--autostart") {
                if (i + 1 == args.size()) return std::unexpected(std::string("--autostart needs on or off"));
                value = args[++i];
            } else {
                value = arg.substr(std::string_view("--autostart=").size());
            }
            auto action = autostart_action(value);
            if (!action) return std::unexpected(action.error());
            step = set_action(*action, "--autostart");
        } else if (arg == "--screenshot") {
            if (i + 1 == args.size()) return std::unexpected(std::string("--screenshot needs a file name"));
            if (line.screenshot_path) return std::unexpected(std::string("--screenshot given twice"));
            line.screenshot_path = std::string(args[++i]);
        } else if (arg == "--exit-when-loaded") {
            line.exit_when_loaded = true;
        } else {
            return std::unexpected("unknown option: " + std::string(arg));
        }
        if (!step) return std::unexpected(step.error());
    }

    if (line.screenshot_path && line.exit_when_loaded)
        return std::unexpected(std::string("--screenshot and --exit-when-loaded exclude each other"));
    if (line.action != CommandLineAction::run && (line.screenshot_path || line.exit_when_loaded))
        return std::unexpected(std::string("--screenshot and --exit-when-loaded only go with a resident start"));
    return line;
}

} // namespace kavri
