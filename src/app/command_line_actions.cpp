#include "command_line_actions.h"

#include "installation.h"
#include "login_autostart.h"
#include "product.h"
#include "remote_control.h"

#include <cstdio>
#include <string>

namespace kavri {
namespace {

int print_failure(const std::string& text) {
    std::fprintf(stderr, "kavri: %s\n", text.c_str());
    return 1;
}

int autostart(bool on) {
    const auto program = platform::executable_path();
    if (!program) return print_failure("cannot find the path of this program for the autostart entry");
    const auto done = platform::set_login_autostart(on, *program);
    if (!done) return print_failure(done.error());
    std::printf("%s\n", done->c_str());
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
    case CommandLineAction::help: std::fputs(command_line_usage, stdout); return 0;
    case CommandLineAction::version: std::printf("%s %s\n", product_name, program_version); return 0;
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
