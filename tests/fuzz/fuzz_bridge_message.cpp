// Any bytes as a message of the page. Checks that a message decodes exactly
// when it is a JSON object with a known kind, a string name and args, that
// what was decoded, sent again, decodes to the same, and that a shell
// operation is granted only under its exact name.
#include "core/page_bridge.h"
#include "core/shell_operations.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto message = kavri::decode_bridge_message(text);
    const auto parsed = kavri::parse_strict_json(text);
    const bool well_formed = parsed && parsed->is_object() && parsed->contains("args") &&
                             parsed->contains("name") && (*parsed)["name"].is_string() &&
                             parsed->contains("kind") &&
                             ((*parsed)["kind"] == "command" || (*parsed)["kind"] == "shell");
    if (well_formed != message.has_value()) __builtin_trap();
    if (!message) {
        if (message.error() != "malformed bridge message") __builtin_trap();
        return 0;
    }

    const kavri::Json again = {{"kind", message->kind == kavri::BridgeKind::command ? "command" : "shell"},
                               {"name", message->name},
                               {"args", message->args}};
    const auto decoded_again = kavri::decode_bridge_message(again.dump());
    if (!decoded_again || decoded_again->kind != message->kind || decoded_again->name != message->name ||
        decoded_again->args != message->args)
        __builtin_trap();

    if (message->kind == kavri::BridgeKind::shell) {
        const auto operation = kavri::decode_shell_operation(message->name, message->args);
        if (operation && message->name != "window.hide" && message->name != "clipboard.writeText") __builtin_trap();
        if (!operation && message->name == "window.hide") __builtin_trap();
        // The answer text of any value is valid JSON again.
        if (!kavri::parse_strict_json(kavri::bridge_answer_text(message->args))) __builtin_trap();
    }
    return 0;
}
