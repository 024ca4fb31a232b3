#include "app/page_requests.h"

#include "core/log.h"
#include "core/page_bridge.h"
#include "core/shell_operations.h"
#include "platform/clipboard.h"
#include "platform/event_loop.h"

#include <exception>
#include <functional>
#include <utility>
#include <variant>

namespace kavri {
namespace {

using Answer = std::expected<std::string, std::string>;

void answer_on_main_thread(platform::BridgeReply reply, Answer answer) {
    platform::run_on_main_thread(
        [reply = std::move(reply), answer = std::move(answer)]() mutable { reply(std::move(answer)); });
}

// Runs the command where the caller is and encodes its answer there too:
// a large result costs its encoding on the same thread as its making.
Answer run_and_encode(std::span<const Command> commands, std::string_view name, const Json& args) {
    try {
        // A command that keeps its answer ready as text (get_snippets) is
        // not written again.
        auto result = dispatch_as_json_text(commands, name, args);
        if (!result) return std::unexpected(bridge_failure_text(result.error()));
        return std::move(*result);
    } catch (const std::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

// The clipboard's operation; hiding is answered by hide_and_answer.
Answer run_shell_operation(const ShellOperation& operation) {
    if (auto written = platform::write_clipboard_text(std::get<WriteClipboardText>(operation).text); !written)
        return std::unexpected(written.error());
    return bridge_answer_text(Json(nullptr));
}

// The page takes its rows away once the hide is answered (Escape). The web
// view tells its page of the hidden window only at a later turn of the loop,
// and until then the page still draws: rows taken away before that would
// leave an empty list as the window's last picture, which the next showing
// draws first. So the answer comes after the loop's pending work.
std::function<void()> hide_and_answer(platform::BridgeReply reply) {
    return [reply = std::move(reply)]() mutable {
        if (!platform::hide_launcher_window()) log_warning("the launcher window could not be hidden");
        platform::run_on_main_thread_later(
            [reply = std::move(reply)]() mutable { reply(bridge_answer_text(Json(nullptr))); });
    };
}

CommandPlace place_of(std::span<const Command> commands, std::string_view name) {
    for (const Command& command : commands)
        if (command.name == name) return command.place;
    return CommandPlace::data_queue;
}

} // namespace

PageRequests::PageRequests(std::vector<Command> commands) : m_commands(std::move(commands)) {}

void PageRequests::handle(std::string message, platform::BridgeReply reply) {
    // A message of many megabytes takes a while to read, so it is read on
    // the data queue; that it waits for the queue keeps the page's order of
    // writes. A small one is read at once, so that hiding the window or a
    // window search need not wait for a save.
    if (message.size() <= read_at_once_limit) return route(decode_bridge_message(message), std::move(reply), false);
    m_data_queue.post([this, message = std::move(message), reply = std::move(reply)]() mutable {
        auto decoded = decode_bridge_message(message);
        message = std::string();
        route(std::move(decoded), std::move(reply), true);
    });
}

void PageRequests::route(std::expected<BridgeMessage, std::string> message, platform::BridgeReply reply,
                         bool on_data_queue) {
    if (!message) return answer_on_main_thread(std::move(reply), std::unexpected(message.error()));
    if (message->kind == BridgeKind::shell) {
        auto operation = decode_shell_operation(message->name, message->args);
        if (!operation) return answer_on_main_thread(std::move(reply), std::unexpected(operation.error()));
        // Both operations work the window or the clipboard through the toolkit.
        if (std::holds_alternative<HideWindow>(*operation))
            return platform::run_on_main_thread(hide_and_answer(std::move(reply)));
        return platform::run_on_main_thread(
            [operation = std::move(*operation), reply = std::move(reply)]() mutable {
                reply(run_shell_operation(operation));
            });
    }
    const CommandPlace place = place_of(m_commands, message->name);
    auto run = [this, name = std::move(message->name), args = std::move(message->args),
                reply = std::move(reply)]() mutable {
        answer_on_main_thread(std::move(reply), run_and_encode(m_commands, name, args));
    };
    switch (place) {
    case CommandPlace::data_queue:
        // Already there: posting again would let a later call overtake it.
        if (on_data_queue) return run();
        return m_data_queue.post(std::move(run));
    case CommandPlace::search_queue: return m_search_queue.post(std::move(run));
    case CommandPlace::open_queue: return m_open_queue.post(std::move(run));
    case CommandPlace::main_thread: return platform::run_on_main_thread(std::move(run));
    }
}

} // namespace kavri
