#include "clipboard_history.h"

#include "unicode_text.h"

#include <algorithm>

namespace kavri {

bool record_clipboard_text(ClipboardHistory& history, std::string& last_seen, const std::string& text) {
    if (text == last_seen) return false;
    // A blank text leaves `last_seen` alone, so copying the previous text
    // again right after it is still recognised as nothing new.
    if (is_blank(text)) return false;
    last_seen = text;

    std::lock_guard guard(history.lock);
    std::erase(history.entries, text);
    history.entries.insert(history.entries.begin(), text);
    if (history.entries.size() > clipboard_history_limit) history.entries.resize(clipboard_history_limit);
    return true;
}

std::vector<std::string> clipboard_history_snapshot(ClipboardHistory& history) {
    std::lock_guard guard(history.lock);
    return history.entries;
}

} // namespace kavri
