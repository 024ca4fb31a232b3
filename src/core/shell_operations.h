// The two things the page may ask of the shell directly, outside the command
// table: hiding its own window and putting a text on the clipboard.
#pragma once

#include "core/json_text.h"

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace kavri {

struct HideWindow {};
struct WriteClipboardText {
    std::string text;
};
using ShellOperation = std::variant<HideWindow, WriteClipboardText>;

/// "window.hide" and "clipboard.writeText" (with a string `text`), matched
/// exactly. Any other name fails with "operation not allowed: <name>"; a bad
/// argument fails with the argument decoder's text.
std::expected<ShellOperation, std::string> decode_shell_operation(std::string_view name, const Json& args);

} // namespace kavri
