// The in-memory list of recently copied texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

inline constexpr std::size_t clipboard_history_limit = 20;
/// A copied text longer than this is not recorded at all: cutting it would
/// put back a different text than was copied.
inline constexpr std::size_t clipboard_entry_byte_limit = std::size_t{4} << 20;
/// All entries together; a new text pushes out the oldest ones until the
/// total fits again (the newest text always fits, see the entry limit).
inline constexpr std::size_t clipboard_history_byte_limit = std::size_t{8} << 20;

/// The history's version and, unless it is the version the reader holds,
/// its entries.
struct ClipboardHistorySince {
    std::uint32_t version = 0;
    std::optional<std::vector<std::string>> entries;
};

/// Newest first, at most 20 entries and 8 MiB, no two equal, no blank entry.
/// Shared between the watcher thread and the threads that answer the page;
/// the functions below take its lock, each for one short list operation.
class ClipboardHistory {
public:
    ClipboardHistory() = default;
    ClipboardHistory(const ClipboardHistory&) = delete;
    ClipboardHistory& operator=(const ClipboardHistory&) = delete;

private:
    friend bool record_clipboard_text(ClipboardHistory&, std::string&, const std::string&);
    friend std::vector<std::string> clipboard_history_snapshot(const ClipboardHistory&);
    friend ClipboardHistorySince clipboard_history_since(const ClipboardHistory&, std::uint32_t);

    mutable std::mutex m_lock;
    std::vector<std::string> m_entries;
    std::uint32_t m_version = 0;
};

/// One look of the watcher at a text read from the clipboard. `last_seen`
/// belongs to the watcher thread. Returns true when the history changed.
bool record_clipboard_text(ClipboardHistory& history, std::string& last_seen, const std::string& text);

/// A copy, newest first.
std::vector<std::string> clipboard_history_snapshot(const ClipboardHistory& history);

/// The version counts the history's changes: 0 is the empty history of the
/// start, and every change of the entries makes the next number. A reader
/// that keeps the entries of one version asks with it, and gets the entries
/// (megabytes, it may be) again only once they have changed.
ClipboardHistorySince clipboard_history_since(const ClipboardHistory& history, std::uint32_t known_version);

/// How a clipboard owner encoded a text: X's STRING is ISO 8859-1, every
/// other text target is meant to be UTF-8.
enum class ClipboardEncoding { utf8, latin1 };

/// The text as it goes into the history: always valid UTF-8, Latin-1
/// converted, ill-formed UTF-8 repaired with U+FFFD.
std::string decode_clipboard_text(std::string_view bytes, ClipboardEncoding encoding);

} // namespace kavri
