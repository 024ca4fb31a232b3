#include "core/shell_operations.h"

#include "core/commands.h"

namespace kavri {

std::expected<ShellOperation, std::string> decode_shell_operation(std::string_view name, const Json& args) {
    if (name == "window.hide") return HideWindow{};
    if (name == "clipboard.writeText") {
        auto text = arg_string(args, "text", name);
        if (!text) return std::unexpected(text.error());
        return WriteClipboardText{std::move(*text)};
    }
    return std::unexpected("operation not allowed: " + std::string(name));
}

} // namespace kavri
