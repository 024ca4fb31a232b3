// Opening files, folders and addresses with the desktop's default handler.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kavri::platform {

/// Hands the text to the default handler without a shell; returns once the
/// handler has been started, or the handler's error text.
std::expected<void, std::string> open_with_default_handler(std::string_view target);

/// Whether open_with_default_handler must be called on the main thread (it
/// takes what it needs from the desktop's display there). Where it need not,
/// it may wait for a slow handler to start, so it is best called off it.
bool opener_needs_main_thread();

} // namespace kavri::platform
