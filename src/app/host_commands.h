// The commands that the page may call, by name.
#pragma once

#include "clipboard_history.h"
#include "commands.h"
#include "page_requests.h"

#include <vector>

namespace kavri {

/// The eleven commands of the page and take_requested_tab; `history` is the shared clipboard history that
/// get_clipboard_history reads, and must outlive the table.
std::vector<Command> host_commands(ClipboardHistory& history);

/// Where each of them may run (see PageRequests); an unknown name is
/// answered on the data queue.
CommandPlace host_command_place(std::string_view name);

} // namespace kavri
