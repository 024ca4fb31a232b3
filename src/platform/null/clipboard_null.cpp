// An in-memory clipboard. The real watchers see every change of the
// clipboard, the program's own writes included; here the writes are the
// only changes, so the watcher records them as they happen, on the writing
// thread, for as long as the watcher lives.
#include "platform/clipboard.h"

#include "platform/null/desktop_state_null.h"

namespace kavri::platform {

struct ClipboardWatcher::State {
    ClipboardHistory* history = nullptr;

    ~State() {
        if (null_desktop().watched_history == history) null_desktop().watched_history = nullptr;
    }
};

ClipboardWatcher::ClipboardWatcher(std::unique_ptr<State> state) : m_state(std::move(state)) {}
ClipboardWatcher::ClipboardWatcher(ClipboardWatcher&&) noexcept = default;
ClipboardWatcher& ClipboardWatcher::operator=(ClipboardWatcher&&) noexcept = default;
ClipboardWatcher::~ClipboardWatcher() = default;

std::expected<void, std::string> write_clipboard_text(std::string_view text) {
    auto& desktop = null_desktop();
    if (desktop.refuse_clipboard_writes) return std::unexpected("the clipboard refused the text");
    desktop.clipboard_text = text;
    if (desktop.watched_history)
        record_clipboard_text(*desktop.watched_history, desktop.last_seen_clipboard, desktop.clipboard_text);
    return {};
}

std::expected<ClipboardWatcher, std::string> start_clipboard_watcher(ClipboardHistory& history) {
    auto state = std::make_unique<ClipboardWatcher::State>();
    state->history = &history;
    null_desktop().watched_history = &history;
    return ClipboardWatcher(std::move(state));
}

} // namespace kavri::platform
