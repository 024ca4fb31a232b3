// The commands that the page may call, by name.
#pragma once

#include "clipboard_history.h"
#include "commands.h"
#include "page_requests.h"

#include <vector>

namespace kavri {

/// The commands of the page, each with the place it runs; `history` is the
/// shared clipboard history that get_clipboard_history reads, and must
/// outlive the table.
std::vector<Command> host_commands(ClipboardHistory& history);

} // namespace kavri
