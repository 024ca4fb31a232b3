#include "app/command_line_actions.h"

#include "core/log.h"
#include "core/product.h"
#include "platform/installation.h"
#include "platform/login_autostart.h"
#include "platform/remote_control.h"

#include <cstdio>
#include <string>

namespace kavri {
namespace {

int print_failure(const std::string& text) {
    write_text(stderr, "kavri: " + text + "\n");
    return 1;
}

int autostart(bool on) {
    const auto program = platform::executable_path();
    if (!program) return print_failure("cannot find the path of this program for the autostart entry");
    const auto done = platform::set_login_autostart(on, *program);
    if (!done) return print_failure(done.error());
    write_text(stdout, *done + "\n");
    return 0;
}

int remote(platform::RemoteRequest request) {
    const auto sent = platform::send_remote_request(request);
    return sent ? 0 : print_failure(sent.error());
}

} // namespace

std::optional<int> run_command_line_action(const CommandLine& line) {
    switch (line.action) {
    case CommandLineAction::run: return std::nullopt;
    case CommandLineAction::help: write_text(stdout, command_line_usage); return 0;
    case CommandLineAction::version:
        write_text(stdout, std::string(product_name) + " " + program_version + "\n");
        return 0;
    case CommandLineAction::autostart_on: return autostart(true);
    case CommandLineAction::autostart_off: return autostart(false);
    case CommandLineAction::toggle: return remote(platform::RemoteRequest::toggle);
    case CommandLineAction::show: return remote(platform::RemoteRequest::show);
    case CommandLineAction::hide: return remote(platform::RemoteRequest::hide);
    case CommandLineAction::quit: return remote(platform::RemoteRequest::quit);
    }
    return std::nullopt;
}

} // namespace kavri
