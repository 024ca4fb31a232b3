#include "core/clipboard_history.h"

#include "core/unicode_text.h"

#include <algorithm>

namespace kavri {

bool record_clipboard_text(ClipboardHistory& history, std::string& last_seen, const std::string& text) {
    if (text == last_seen) return false;
    // A blank text leaves `last_seen` alone, so copying the previous text
    // again right after it is still recognised as nothing new.
    if (is_blank(text)) return false;
    // The watcher never reads more than this; a caller that did gets the
    // same answer as for a text it could not read.
    if (text.size() > clipboard_entry_byte_limit) return false;
    last_seen = text;

    std::lock_guard guard(history.m_lock);
    auto& entries = history.m_entries;
    std::erase(entries, text);
    entries.insert(entries.begin(), text);
    std::size_t kept = 0;
    std::size_t bytes = 0;
    while (kept < entries.size() && kept < clipboard_history_limit &&
           bytes + entries[kept].size() <= clipboard_history_byte_limit)
        bytes += entries[kept++].size();
    entries.resize(kept);
    ++history.m_version;
    return true;
}

std::vector<std::string> clipboard_history_snapshot(const ClipboardHistory& history) {
    std::lock_guard guard(history.m_lock);
    return history.m_entries;
}

ClipboardHistorySince clipboard_history_since(const ClipboardHistory& history, std::uint32_t known_version) {
    std::lock_guard guard(history.m_lock);
    if (history.m_version == known_version) return {history.m_version, std::nullopt};
    return {history.m_version, history.m_entries};
}

std::string decode_clipboard_text(std::string_view bytes, ClipboardEncoding encoding) {
    return encoding == ClipboardEncoding::latin1 ? latin1_to_utf8(bytes) : replace_invalid_utf8(bytes);
}

} // namespace kavri
