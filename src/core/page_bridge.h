// The page's channel to the host: the script that gives the page
// window.__kavri, the message it sends, and the answer it gets back. The web
// view backend supplies only the way a text is posted to the host.
#pragma once

#include "core/json_text.h"

#include <expected>
#include <string>
#include <string_view>

namespace kavri {

/// The page's origin; the web view never leaves it and only it gets the bridge.
/// A backend whose web view cannot serve a scheme of its own serves the page
/// under an origin of its own instead and passes that one below.
inline constexpr std::string_view app_origin = "kavri://app/";

/// True for an address of the page's origin (`origin` ends in "/").
bool on_app_origin(std::string_view address, std::string_view origin = app_origin);

/// The script that runs before any script of the page. `post_function` is a
/// JavaScript expression, evaluated once at the start, that gives a function
/// taking the message text and returning a promise of the answer text (a
/// rejection carries the failure text), or a falsy value when the host is
/// not reachable, in which case the page gets no bridge.
std::string bridge_script(std::string_view post_function);

enum class BridgeKind { command, shell };

/// One call of the page: {"kind": "command" | "shell", "name": text, "args": any}.
// The check flags the implicit members of any record that holds a JSON
// value, because the library's own are not all declared noexcept.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct BridgeMessage {
    BridgeKind kind = BridgeKind::command;
    std::string name;
    Json args;
};

/// Error: "malformed bridge message" for anything but the shape above.
std::expected<BridgeMessage, std::string> decode_bridge_message(std::string_view text);

/// The success value as the page's script reads it: compact JSON text,
/// members in their order. Bytes that are not UTF-8 (file names may hold
/// them) become U+FFFD.
std::string bridge_answer_text(const Json& value);

/// A command's failure value as the text the page's promise rejects with.
std::string bridge_failure_text(const Json& failure);

} // namespace kavri
