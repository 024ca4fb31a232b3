// The system clipboard as text.
#pragma once

#include "core/clipboard_history.h"

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace kavri::platform {

/// Main thread only. The text stays on the clipboard while the program runs.
std::expected<void, std::string> write_clipboard_text(std::string_view text);

/// The thread that reads the clipboard whenever its content changes hands
/// (a burst of changes within a few tens of milliseconds is read once) and
/// records new texts in a history; it sleeps while nothing changes.
/// Destroying the watcher stops the thread, waking it
/// from any wait, and returns once it has ended: the history must outlive
/// the watcher, and after that no thread touches it.
class ClipboardWatcher {
public:
    struct State; // the backend's
    explicit ClipboardWatcher(std::unique_ptr<State> state);
    ClipboardWatcher(ClipboardWatcher&&) noexcept;
    ClipboardWatcher& operator=(ClipboardWatcher&&) noexcept;
    ~ClipboardWatcher();

private:
    std::unique_ptr<State> m_state;
};

/// Starts watching; the first look comes one second later. Fails with
/// "failed to spawn thread".
std::expected<ClipboardWatcher, std::string> start_clipboard_watcher(ClipboardHistory& history);

} // namespace kavri::platform
