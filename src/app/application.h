// The program's life: start-up in its fixed order, the event loop, the exit code.
#pragma once

namespace kavri {

/// Exit code of a start-up that cannot go on.
inline constexpr int startup_failure_exit_code = 101;

/// Runs the program with its command line; returns the process exit code.
int run_application(int argc, char** argv);

} // namespace kavri
