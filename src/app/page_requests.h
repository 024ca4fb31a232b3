// Answers the messages of the page: decodes each one and runs it where it
// may run, so that nothing slow happens on the main thread.
#pragma once

#include "commands.h"
#include "launcher_window.h"
#include "page_bridge.h"
#include "work_queue.h"

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

namespace kavri {

/// Where a command runs. Commands that read or write the data files share
/// one queue, so writes happen in the order the page sent them; a file
/// search has its own so that it holds up no save; commands that talk to
/// the display through the toolkit stay on the main thread; opening a
/// target where no toolkit is needed for it has a queue of its own, since a
/// slow handler or an offline network path may hold it for long.
enum class CommandPlace { data_queue, search_queue, main_thread, open_queue };

class PageRequests {
public:
    /// `commands` must be safe to run off the main thread where
    /// `place_of` says so.
    PageRequests(std::vector<Command> commands, CommandPlace (*place_of)(std::string_view name));

    /// Called on the main thread with the page's message text; `reply` is
    /// called exactly once, on the main thread.
    void handle(std::string message, platform::BridgeReply reply);

    /// Messages up to this size are read on the main thread.
    static constexpr std::size_t read_at_once_limit = std::size_t{64} * 1024;

private:
    void route(std::expected<BridgeMessage, std::string> message, platform::BridgeReply reply, bool on_data_queue);

    std::vector<Command> m_commands;
    CommandPlace (*m_place_of)(std::string_view name);
    // Last, so that their threads end before the table they use goes.
    WorkQueue m_data_queue;
    WorkQueue m_search_queue;
    WorkQueue m_open_queue;
};

} // namespace kavri
