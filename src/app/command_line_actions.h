// The command-line actions that do their work and exit instead of starting
// the resident program.
#pragma once

#include "core/command_line.h"

#include <optional>

namespace kavri {

/// Runs the action and returns the process exit code; nullopt for a
/// resident start, which the caller goes on with.
std::optional<int> run_command_line_action(const CommandLine& line);

} // namespace kavri
