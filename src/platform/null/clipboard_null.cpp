// An in-memory clipboard. The real watchers see every change of the
// clipboard, the program's own writes included; here the writes are the
// only changes, so the watcher records them as they happen.
#include "clipboard.h"

#include "null_desktop.h"

namespace kavri::platform {

std::expected<void, std::string> write_clipboard_text(std::string_view text) {
    auto& desktop = null_desktop();
    if (desktop.refuse_clipboard_writes) return std::unexpected("the clipboard refused the text");
    desktop.clipboard_text = text;
    if (desktop.watched_history)
        record_clipboard_text(*desktop.watched_history, desktop.last_seen_clipboard, desktop.clipboard_text);
    return {};
}

std::expected<void, std::string> start_clipboard_watcher(ClipboardHistory& history) {
    null_desktop().watched_history = &history;
    return {};
}

} // namespace kavri::platform
