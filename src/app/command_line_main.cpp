// The `kavri` command of the Linux build. It answers the options that need
// no desktop (--help, --version, --autostart, --toggle and its siblings)
// itself, and for a resident start it becomes the resident program,
// kavri-resident beside it, by exec. Linked with GIO alone, it is loaded in
// about a millisecond, where the resident program's GTK, WebKitGTK and the
// some 170 libraries under them keep the dynamic linker busy for tens of
// milliseconds: a desktop's key binding for `kavri --toggle` pays only for
// what it uses. The exec keeps the process, so whoever started kavri keeps
// its id, and argv[0], which names the program to GTK, is passed on as it is.
#include "app/application.h"
#include "app/command_line_actions.h"
#include "core/command_line.h"
#include "platform/installation.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const auto options = kavri::parse_command_line(args);
    if (!options) {
        std::fprintf(stderr, "kavri: %s\n%s", options.error().c_str(), kavri::command_line_usage);
        return 2;
    }
    if (auto exit_code = kavri::run_command_line_action(*options)) return *exit_code;

    const auto self = kavri::platform::executable_path();
    if (!self) {
        std::fprintf(stderr, "kavri: cannot find the path of this program to start kavri-resident beside it\n");
        return kavri::startup_failure_exit_code;
    }
    const std::string resident = (self->parent_path() / "kavri-resident").string();
    execv(resident.c_str(), argv);
    std::fprintf(stderr, "kavri: cannot start %s: %s\n", resident.c_str(), std::strerror(errno));
    return kavri::startup_failure_exit_code;
}
