// Answers the messages of the page: decodes each one and runs it where it
// may run, so that nothing slow happens on the main thread.
#pragma once

#include "app/work_queue.h"
#include "core/commands.h"
#include "core/page_bridge.h"
#include "platform/launcher_window.h"

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

namespace kavri {

class PageRequests {
public:
    /// Each command runs where its `place` says; an unknown name is
    /// answered on the data queue.
    explicit PageRequests(std::vector<Command> commands);

    /// Called on the main thread with the page's message text; `reply` is
    /// called exactly once, on the main thread.
    void handle(std::string message, platform::BridgeReply reply);

    /// Messages up to this size are read on the main thread.
    static constexpr std::size_t read_at_once_limit = std::size_t{64} * 1024;

private:
    void route(std::expected<BridgeMessage, std::string> message, platform::BridgeReply reply, bool on_data_queue);

    std::vector<Command> m_commands;
    // Last, so that their threads end before the table they use goes.
    WorkQueue m_data_queue;
    WorkQueue m_search_queue;
    WorkQueue m_open_queue;
};

} // namespace kavri
