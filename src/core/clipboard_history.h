// The in-memory list of recently copied texts.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace kavri {

inline constexpr std::size_t clipboard_history_limit = 20;

/// Newest first, at most 20, no two equal, no blank entry. Shared between the
/// watcher thread and the main thread; every access takes `lock`.
struct ClipboardHistory {
    std::mutex lock;
    std::vector<std::string> entries;
};

/// One look of the watcher at a text read from the clipboard. `last_seen`
/// belongs to the watcher thread. Returns true when the history changed.
bool record_clipboard_text(ClipboardHistory& history, std::string& last_seen, const std::string& text);

/// A copy, newest first.
std::vector<std::string> clipboard_history_snapshot(ClipboardHistory& history);

} // namespace kavri
