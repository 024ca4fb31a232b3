// The system clipboard as text.
#pragma once

#include "clipboard_history.h"

#include <expected>
#include <string>
#include <string_view>

namespace kavri::platform {

/// Main thread only. The text stays on the clipboard while the program runs.
std::expected<void, std::string> write_clipboard_text(std::string_view text);

/// Starts the watcher thread that looks at the clipboard once a second and
/// records new texts in `history`. Fails with "failed to spawn thread".
std::expected<void, std::string> start_clipboard_watcher(ClipboardHistory& history);

} // namespace kavri::platform
