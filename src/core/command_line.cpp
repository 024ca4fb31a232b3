#include "core/command_line.h"

namespace kavri {

const char* const command_line_usage =
    "usage: kavri [OPTION]\n"
    "With no option, kavri stays resident: the hotkey (Ctrl+Space unless the\n"
    "settings say otherwise) or the tray icon shows and hides the launcher.\n"
    "\n"
    "  --toggle             show the running kavri's launcher, or hide it when shown\n"
    "  --show               show the running kavri's launcher and give it the focus\n"
    "  --hide               hide the running kavri's launcher\n"
    "  --quit               end the running kavri\n"
    "  --autostart on|off   start kavri at login, or no longer\n"
    "  --version            print the version and exit\n"
    "  --help               print this help and exit\n"
    "\n"
#ifdef _WIN32
    "Messages are also written to %LOCALAPPDATA%\\kavri\\kavri.log (the older ones\n"
    "to kavri.log.1).\n"
    "\n"
#endif
    "For tests and benchmarks:\n"
    "  --screenshot FILE    once the page has drawn, show the launcher, save a PNG\n"
    "                       of it to FILE and exit\n"
    "  --exit-when-loaded   print the time from start to the loaded page and exit\n";

namespace {

using Step = std::expected<void, std::string>;

struct Parser {
    std::span<const std::string_view> args;
    std::size_t next = 0;
    CommandLine line;
    bool action_given = false;
};

std::optional<CommandLineAction> action_option(std::string_view arg) {
    if (arg == "--help" || arg == "-h") return CommandLineAction::help;
    if (arg == "--version") return CommandLineAction::version;
    if (arg == "--toggle") return CommandLineAction::toggle;
    if (arg == "--show") return CommandLineAction::show;
    if (arg == "--hide") return CommandLineAction::hide;
    if (arg == "--quit") return CommandLineAction::quit;
    return std::nullopt;
}

Step set_action(Parser& p, CommandLineAction action, std::string_view arg) {
    if (p.action_given) return std::unexpected(std::string(arg) + " cannot be combined with another action");
    p.line.action = action;
    p.action_given = true;
    return {};
}

// "--autostart on" or "--autostart=on".
Step read_autostart(Parser& p, std::string_view arg) {
    std::string_view value;
    if (arg == "--autostart") {
        if (p.next == p.args.size()) return std::unexpected(std::string("--autostart needs on or off"));
        value = p.args[p.next++];
    } else {
        value = arg.substr(std::string_view("--autostart=").size());
    }
    if (value == "on") return set_action(p, CommandLineAction::autostart_on, "--autostart");
    if (value == "off") return set_action(p, CommandLineAction::autostart_off, "--autostart");
    return std::unexpected("--autostart takes on or off, not '" + std::string(value) + "'");
}

Step read_screenshot(Parser& p) {
    if (p.next == p.args.size()) return std::unexpected(std::string("--screenshot needs a file name"));
    if (p.line.screenshot_path) return std::unexpected(std::string("--screenshot given twice"));
    p.line.screenshot_path = std::string(p.args[p.next++]);
    return {};
}

Step read_option(Parser& p) {
    const std::string_view arg = p.args[p.next++];
    if (auto action = action_option(arg)) return set_action(p, *action, arg);
    if (arg == "--autostart" || arg.starts_with("--autostart=")) return read_autostart(p, arg);
    if (arg == "--screenshot") return read_screenshot(p);
    if (arg == "--exit-when-loaded") {
        p.line.exit_when_loaded = true;
        return {};
    }
    return std::unexpected("unknown option: " + std::string(arg));
}

} // namespace

std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args) {
    Parser p;
    p.args = args;
    while (p.next < args.size()) {
        if (auto step = read_option(p); !step) return std::unexpected(step.error());
    }
    const CommandLine& line = p.line;
    if (line.screenshot_path && line.exit_when_loaded)
        return std::unexpected(std::string("--screenshot and --exit-when-loaded exclude each other"));
    if (line.action != CommandLineAction::run && (line.screenshot_path || line.exit_when_loaded))
        return std::unexpected(std::string("--screenshot and --exit-when-loaded only go with a resident start"));
    return line;
}

} // namespace kavri
