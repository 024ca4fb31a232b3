// The commands that the page may call, by name.
#pragma once

#include "app/page_requests.h"
#include "core/clipboard_history.h"
#include "core/commands.h"

#include <vector>

namespace kavri {

/// The commands of the page, each with the place it runs; `history` is the
/// shared clipboard history that get_clipboard_history reads, and must
/// outlive the table.
std::vector<Command> host_commands(ClipboardHistory& history);

} // namespace kavri
