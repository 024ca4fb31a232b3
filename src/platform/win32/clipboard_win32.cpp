// Writing happens on the main thread, through the backend's hidden window.
// Watching runs on a thread of its own with a message-only window that
// Windows tells of every clipboard change (WM_CLIPBOARDUPDATE): the thread
// sleeps in its message wait and reads the clipboard only when its sequence
// number moved, so a large text sitting on the clipboard is read once and an
// idle program costs nothing. One look a second after the start catches a
// text that was there before the watcher began listening.
#include "platform/clipboard.h"

#include "core/log.h"
#include "platform/files/win32/wide_text_win32.h"
#include "platform/win32/message_window_win32.h"
#include "platform/win32/windows_error_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>
#include <system_error>
#include <thread>

namespace kavri::platform {
namespace {

// Another program may hold the clipboard open for a moment (its own write,
// or a clipboard manager reading): a few short tries before giving up.
constexpr int open_tries = 10;
constexpr DWORD open_retry_ms = 10;

// Opens the clipboard for `owner`, trying again while another program has it.
bool open_clipboard(HWND owner) {
    for (int attempt = 0;; ++attempt) {
        if (OpenClipboard(owner) != FALSE) return true;
        if (attempt + 1 == open_tries) return false;
        Sleep(open_retry_ms);
    }
}

struct ClipboardCloser {
    ~ClipboardCloser() { CloseClipboard(); }
};

struct GlobalLocked {
    HGLOBAL memory;
    void* data;
    explicit GlobalLocked(HGLOBAL m) : memory(m), data(m != nullptr ? GlobalLock(m) : nullptr) {}
    ~GlobalLocked() {
        if (data != nullptr) GlobalUnlock(memory);
    }
    GlobalLocked(const GlobalLocked&) = delete;
    GlobalLocked& operator=(const GlobalLocked&) = delete;
};

} // namespace

std::expected<void, std::string> write_clipboard_text(std::string_view text) {
    // The clipboard's owner must be a window: without one SetClipboardData fails.
    if (message_window() == nullptr && !create_message_window())
        return std::unexpected("the clipboard needs a window and none could be made");
    const std::wstring wide = wide_from_utf8(text);
    if (!open_clipboard(message_window()))
        return std::unexpected("the clipboard is held by another program: " + windows_error_text(GetLastError()));
    const ClipboardCloser closer;
    if (EmptyClipboard() == FALSE)
        return std::unexpected("the clipboard could not be emptied: " + windows_error_text(GetLastError()));
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr)
        return std::unexpected("no memory for the clipboard text: " + windows_error_text(GetLastError()));
    {
        const GlobalLocked locked(memory);
        if (locked.data == nullptr) {
            const DWORD error = GetLastError();
            GlobalFree(memory);
            return std::unexpected("no memory for the clipboard text: " + windows_error_text(error));
        }
        std::wmemcpy(static_cast<wchar_t*>(locked.data), wide.c_str(), wide.size() + 1);
    }
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        const DWORD error = GetLastError();
        GlobalFree(memory); // still ours: the clipboard did not take it
        return std::unexpected("the clipboard did not take the text: " + windows_error_text(error));
    }
    return {};
}

namespace {

// The one timer of the watcher's window: the first look, and the next try
// after the clipboard was busy. It runs once each time it is set.
constexpr UINT_PTR look_timer = 1;
constexpr UINT first_look_ms = 1000;
constexpr UINT busy_retry_ms = 100;
constexpr int busy_retries = 10;

enum class LookResult { done, busy };

// Everything the watcher thread keeps; the thread's own, apart from the
// history, which the core locks.
struct Watcher {
    explicit Watcher(ClipboardHistory& h) : history(h) {}

    ClipboardHistory& history;
    HWND window = nullptr;
    std::string last_seen;
    bool looked = false;
    DWORD last_sequence = 0;
    int busy_count = 0;
    // Password managers mark what must stay out of every history with these.
    UINT exclude_format = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    UINT history_format = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");

    bool marked_secret() const {
        if (exclude_format != 0 && IsClipboardFormatAvailable(exclude_format) != FALSE) return true;
        if (history_format == 0 || IsClipboardFormatAvailable(history_format) == FALSE) return false;
        HANDLE data = GetClipboardData(history_format);
        const GlobalLocked locked(data);
        if (locked.data == nullptr || GlobalSize(data) < sizeof(DWORD)) return false;
        DWORD allowed = 1;
        std::memcpy(&allowed, locked.data, sizeof allowed);
        return allowed == 0;
    }

    // The clipboard's text if it has one worth recording: none when it holds
    // no text, is marked secret, or the text is over the entry limit. The
    // size is measured before any copy is made, so a huge text is never
    // held here (the system has its own copy either way).
    std::optional<std::string> read_text() const {
        if (IsClipboardFormatAvailable(CF_UNICODETEXT) == FALSE || marked_secret()) return std::nullopt;
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        const GlobalLocked locked(data);
        if (locked.data == nullptr) return std::nullopt;
        const std::size_t capacity = GlobalSize(data) / sizeof(wchar_t);
        const auto* units = static_cast<const wchar_t*>(locked.data);
        // Every UTF-16 unit takes at least one UTF-8 byte.
        const std::size_t length = wcsnlen(units, std::min(capacity, clipboard_entry_byte_limit + 1));
        if (length > clipboard_entry_byte_limit) return std::nullopt;
        const int utf8_bytes =
            WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        if (static_cast<std::size_t>(utf8_bytes) > clipboard_entry_byte_limit) return std::nullopt;
        return utf8_from_wide(std::wstring_view(units, length));
    }

    LookResult look() {
        const DWORD sequence = GetClipboardSequenceNumber();
        // The number moves by more than one per change; only equality counts.
        if (looked && sequence == last_sequence) return LookResult::done;
        if (OpenClipboard(window) == FALSE) return LookResult::busy;
        std::optional<std::string> text;
        {
            const ClipboardCloser closer;
            text = read_text();
        }
        looked = true;
        last_sequence = sequence;
        if (text) record_clipboard_text(history, last_seen, *text);
        return LookResult::done;
    }

    // A look now; when the clipboard is busy, another try a moment later.
    void look_or_retry() {
        if (look() == LookResult::done) {
            busy_count = 0;
            KillTimer(window, look_timer);
            return;
        }
        if (++busy_count > busy_retries) {
            log_warning("the clipboard stayed busy; its change is not recorded: " +
                        windows_error_text(GetLastError()));
            busy_count = 0;
            KillTimer(window, look_timer);
            return;
        }
        SetTimer(window, look_timer, busy_retry_ms, nullptr);
    }
};

LRESULT CALLBACK watcher_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* watcher = reinterpret_cast<Watcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (watcher != nullptr && (message == WM_CLIPBOARDUPDATE || (message == WM_TIMER && wparam == look_timer))) {
        watcher->look_or_retry();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND create_watcher_window(Watcher& watcher) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = watcher_procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"kavri.clipboard-watcher";
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        log_error("the clipboard watcher's window class cannot be registered: " +
                  windows_error_text(GetLastError()));
        return nullptr;
    }
    HWND window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, nullptr);
    if (window == nullptr) {
        log_error("the clipboard watcher's window cannot be made: " + windows_error_text(GetLastError()));
        return nullptr;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&watcher));
    return window;
}

void watch(ClipboardHistory& history, HANDLE stop) {
    Watcher watcher(history);
    watcher.window = create_watcher_window(watcher);
    if (watcher.window != nullptr) {
        if (AddClipboardFormatListener(watcher.window) == FALSE)
            log_error("the clipboard history will not follow changes: " + windows_error_text(GetLastError()));
        SetTimer(watcher.window, look_timer, first_look_ms, nullptr);
    }
    // Sleeps until a message or the stop; nothing here wakes on a clock
    // except the timers above, which run once.
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &stop, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0) break;
        if (woken == WAIT_FAILED) {
            log_error("the clipboard watcher stops: " + windows_error_text(GetLastError()));
            WaitForSingleObject(stop, INFINITE);
            break;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) DispatchMessageW(&message);
    }
    if (watcher.window != nullptr) {
        RemoveClipboardFormatListener(watcher.window);
        DestroyWindow(watcher.window);
    }
}

} // namespace

struct ClipboardWatcher::State {
    HANDLE stop = nullptr;
    std::thread thread;

    ~State() {
        if (thread.joinable()) {
            SetEvent(stop);
            thread.join();
        }
        if (stop != nullptr) CloseHandle(stop);
    }
};

ClipboardWatcher::ClipboardWatcher(std::unique_ptr<State> state) : m_state(std::move(state)) {}
ClipboardWatcher::ClipboardWatcher(ClipboardWatcher&&) noexcept = default;
ClipboardWatcher& ClipboardWatcher::operator=(ClipboardWatcher&&) noexcept = default;
ClipboardWatcher::~ClipboardWatcher() = default;

std::expected<ClipboardWatcher, std::string> start_clipboard_watcher(ClipboardHistory& history) {
    auto state = std::make_unique<ClipboardWatcher::State>();
    state->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->stop == nullptr) return std::unexpected("failed to spawn thread");
    try {
        state->thread = std::thread(watch, std::ref(history), state->stop);
    } catch (const std::system_error&) {
        return std::unexpected("failed to spawn thread");
    }
    return ClipboardWatcher(std::move(state));
}

} // namespace kavri::platform
