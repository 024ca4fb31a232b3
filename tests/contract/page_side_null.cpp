// The null backend's window has no page: the call reaches the handler the
// window was given as the page's script would send it.
#include "core/json_text.h"
#include "page_side.h"
#include "platform/null/desktop_state_null.h"

#include <optional>
#include <utility>

namespace kavri::platform::contract {

std::expected<std::string, std::string> call_from_page(const std::string& name, const std::string& args_json) {
    const auto& bridge = null_desktop().page_bridge;
    if (!bridge) return std::unexpected(std::string("the window has no bridge"));
    auto args = parse_strict_json(args_json);
    if (!args) return std::unexpected("the arguments are not JSON: " + args_json);
    std::optional<std::expected<std::string, std::string>> answer;
    bridge(to_compact_text(Json{{"kind", "command"}, {"name", name}, {"args", *args}}),
           [&answer](std::expected<std::string, std::string> given) { answer = std::move(given); });
    if (!answer) return std::unexpected(std::string("the host gave no answer"));
    return *answer;
}

} // namespace kavri::platform::contract
