// Opening files, folders and addresses with the desktop's default handler.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kavri::platform {

/// Hands the text to the default handler without a shell; returns once the
/// handler has been started, or the handler's error text.
std::expected<void, std::string> open_with_default_handler(std::string_view target);

} // namespace kavri::platform
