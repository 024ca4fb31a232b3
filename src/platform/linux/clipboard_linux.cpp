// Writing goes through GTK on the main thread. Watching runs on a thread of
// its own with a private X connection that sleeps in poll() until XFixes
// says the CLIPBOARD selection changed hands, and only then transfers the
// text: a copy is seen at once, a large text sitting on the clipboard is
// read once, and an idle clipboard costs no wake-ups at all.
#include "platform/clipboard.h"

#include "core/log.h"
#include "platform/linux/owned_handles_linux.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

namespace kavri::platform {

std::expected<void, std::string> write_clipboard_text(std::string_view text) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::unexpected("no display for the clipboard");
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    return {};
}

namespace {

using Clock = std::chrono::steady_clock;

// How long one answer of the owner may take, and a whole transfer.
constexpr auto answer_wait = std::chrono::seconds(1);
constexpr auto transfer_wait = std::chrono::seconds(10);
// Programs often take the selection several times in a row for one copy
// (a clipboard manager taking it over, an editor setting it twice), and some
// change it many times a second: a change is read at once, but reads are at
// least this far apart, so a burst of changes costs two reads at most.
constexpr auto burst_wait = std::chrono::milliseconds(30);
// Between reads of an owner that did not answer, or of the clipboard of a
// server without XFixes, which tells nothing about changes.
constexpr auto retry_wait = std::chrono::seconds(1);
// A list of targets is a few dozen atoms; anything near this is no list.
constexpr std::size_t targets_byte_limit = std::size_t{64} * 1024;

// The watcher's stop request, and the descriptor that wakes its waits when
// the request comes.
struct StopSignal {
    std::stop_token token;
    int wake_fd;

    bool requested() const { return token.stop_requested(); }

    /// Waits for `fd` (or -1: nothing but the stop) until `until`, or with
    /// no `until` for as long as it takes; false once a stop was requested.
    bool wait(int fd, std::optional<Clock::time_point> until) const {
        for (;;) {
            if (requested()) return false;
            int timeout_ms = -1;
            if (until) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
                if (left <= 0) return true;
                timeout_ms = static_cast<int>(left);
            }
            std::array<pollfd, 2> fds{{{wake_fd, POLLIN, 0}, {fd, POLLIN, 0}}};
            const int ready = poll(fds.data(), fd >= 0 ? 2 : 1, timeout_ms);
            if (ready > 0 && (fds[1].revents & POLLIN)) return !requested();
        }
    }
};

enum class ReadStatus { ok, no_text, timeout, too_large };

struct ReadResult {
    ReadStatus status = ReadStatus::no_text;
    std::string bytes;
    Atom type = None;
};

ReadResult status_only(ReadStatus status) {
    ReadResult result;
    result.status = status;
    return result;
}

std::vector<Atom> atoms_in(const std::string& bytes) {
    std::vector<Atom> atoms(bytes.size() / sizeof(long));
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        long value;
        bytes.copy(reinterpret_cast<char*>(&value), sizeof(long), i * sizeof(long));
        atoms[i] = static_cast<Atom>(value);
    }
    return atoms;
}

class ClipboardReader {
public:
    ClipboardReader(Display* display, const StopSignal& stop) : m_display(display), m_stop(stop) {
        auto intern = [&](const char* name) { return XInternAtom(display, name, False); };
        m_clipboard = intern("CLIPBOARD");
        m_utf8 = intern("UTF8_STRING");
        m_targets = intern("TARGETS");
        m_incr = intern("INCR");
        m_secret_hint = intern("x-kde-passwordManagerHint");
        m_property = intern("_KAVRI_CLIPBOARD");
        // The text targets worth asking for, best first; STRING is Latin-1.
        m_text_targets = {m_utf8, intern("text/plain;charset=utf-8"), XA_STRING, intern("text/plain")};
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, m_window, PropertyChangeMask); // INCR chunks arrive as property changes
        int error_base = 0;
        m_has_xfixes = XFixesQueryExtension(display, &m_xfixes_event_base, &error_base);
        if (m_has_xfixes)
            XFixesSelectSelectionInput(display, m_window, m_clipboard, XFixesSetSelectionOwnerNotifyMask);
        XFlush(display);
    }

    /// Waits until `until`, noting every change of the selection meanwhile;
    /// false once the watcher is to stop.
    bool idle_until(Clock::time_point until) {
        wait_for([](const XEvent&) { return false; }, until);
        return !m_stop.requested();
    }

    /// Sleeps until the selection changes hands, however long that is;
    /// false once the watcher is to stop.
    bool idle_until_changed() {
        if (!changed()) wait_for([&](const XEvent& e) { return is_owner_change(e); }, std::nullopt);
        return !m_stop.requested();
    }

    /// Whether the server reports changes; without XFixes the clipboard can
    /// only be looked at now and then.
    bool reports_changes() const { return m_has_xfixes; }

    /// True when the clipboard may hold something not yet read.
    bool changed() const { return m_changed || !m_has_xfixes; }

    /// Reads the clipboard as text, unless its owner marks it as secret or
    /// offers no text at all (an image, files).
    ReadResult read_text() {
        m_changed = false;
        if (XGetSelectionOwner(m_display, m_clipboard) == None) return {};
        ReadResult targets = convert(m_targets, targets_byte_limit);
        if (targets.status == ReadStatus::timeout) return keep_changed(targets);
        if (targets.status != ReadStatus::ok) return read_text_unlisted();

        const std::vector<Atom> offered = atoms_in(targets.bytes);
        if (std::ranges::find(offered, m_secret_hint) != offered.end()) {
            ReadResult hint = convert(m_secret_hint, targets_byte_limit);
            if (hint.status == ReadStatus::timeout) return keep_changed(hint);
            std::string value = hint.bytes;
            while (!value.empty() && value.back() == '\0') value.pop_back();
            if (hint.status == ReadStatus::ok && value == "secret") return {};
        }
        // Some owners hand their data over for whatever target is asked
        // (xclip gives the bytes of a PNG for UTF8_STRING), so only a target
        // the owner lists as text is asked for.
        const auto target = std::ranges::find_if(
            m_text_targets, [&](Atom t) { return std::ranges::find(offered, t) != offered.end(); });
        if (target == m_text_targets.end()) return {};
        return decoded(convert(*target, clipboard_entry_byte_limit));
    }

private:
    // An owner that cannot list its targets gets the two classic requests.
    ReadResult read_text_unlisted() {
        ReadResult text = convert(m_utf8, clipboard_entry_byte_limit);
        if (text.status == ReadStatus::no_text) text = convert(XA_STRING, clipboard_entry_byte_limit);
        return decoded(std::move(text));
    }

    // Some owners answer a UTF8_STRING request with their STRING (Latin-1)
    // text; the type of the answer tells which it is.
    ReadResult decoded(ReadResult text) {
        if (text.status == ReadStatus::timeout) return keep_changed(std::move(text));
        if (text.status == ReadStatus::ok)
            text.bytes = decode_clipboard_text(text.bytes, text.type == XA_STRING ? ClipboardEncoding::latin1
                                                                                  : ClipboardEncoding::utf8);
        return text;
    }

    // An owner that did not answer in time is asked again later.
    ReadResult keep_changed(ReadResult result) {
        m_changed = true;
        return result;
    }

    bool is_owner_change(const XEvent& event) const {
        return m_has_xfixes && event.type == m_xfixes_event_base + XFixesSelectionNotify &&
               reinterpret_cast<const XFixesSelectionNotifyEvent&>(event).selection == m_clipboard;
    }

    // Every change of the selection that arrives meanwhile is noted, also
    // while waiting for something else.
    template <typename Predicate>
    std::optional<XEvent> wait_for(Predicate wanted, std::optional<Clock::time_point> until) {
        for (;;) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (is_owner_change(event)) m_changed = true;
                if (wanted(event)) return event;
            }
            if ((until && Clock::now() >= *until) || !m_stop.wait(ConnectionNumber(m_display), until))
                return std::nullopt;
        }
    }

    enum class Taken { ok, failed, too_large };

    // Takes the whole property off the window (deleting it), in the raw
    // layout Xlib gives: format-32 items as C longs. The size is asked
    // first, so that a property over `limit` bytes is never copied here.
    Taken take_property(std::string& bytes, Atom& type, std::size_t limit) {
        Atom actual = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, m_window, m_property, 0, 0, False, AnyPropertyType, &actual, &format,
                               &items, &after, &data) != Success)
            return Taken::failed;
        XOwned<unsigned char> size_reply(data);
        type = actual;
        if (after > limit) {
            XDeleteProperty(m_display, m_window, m_property);
            XFlush(m_display);
            return Taken::too_large;
        }
        long offset = 0;
        while (after > 0) {
            if (XGetWindowProperty(m_display, m_window, m_property, offset, 1L << 20, False, AnyPropertyType,
                                   &actual, &format, &items, &after, &data) != Success)
                return Taken::failed;
            XOwned<unsigned char> chunk(data);
            const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
            if (chunk) bytes.append(reinterpret_cast<const char*>(chunk.get()), items * unit);
            type = actual;
            offset += static_cast<long>(items * static_cast<unsigned long>(format) / 32);
        }
        XDeleteProperty(m_display, m_window, m_property);
        XFlush(m_display);
        return Taken::ok;
    }

    ReadResult convert(Atom target, std::size_t limit) {
        const auto deadline = Clock::now() + transfer_wait;
        XDeleteProperty(m_display, m_window, m_property);
        XConvertSelection(m_display, m_clipboard, target, m_property, m_window, CurrentTime);
        XFlush(m_display);
        const Window window = m_window;
        const Atom selection = m_clipboard;
        auto notify = wait_for(
            [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == window &&
                       e.xselection.selection == selection;
            },
            std::min(deadline, Clock::now() + answer_wait));
        if (!notify) return status_only(ReadStatus::timeout);
        if (notify->xselection.property == None) return status_only(ReadStatus::no_text);

        ReadResult result = status_only(ReadStatus::ok);
        switch (take_property(result.bytes, result.type, limit)) {
        case Taken::failed: return status_only(ReadStatus::no_text);
        case Taken::too_large: return status_only(ReadStatus::too_large);
        case Taken::ok: break;
        }
        if (result.type != m_incr) return result;

        // Large transfers: the owner puts one chunk after another on the
        // property, each after the previous one was deleted; an empty chunk
        // ends the text. Past the limit the chunks are still taken off, so
        // that the owner finishes, but not kept.
        result.bytes.clear();
        bool over_limit = false;
        const Atom property = m_property;
        for (;;) {
            auto chunk = wait_for(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window &&
                           e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                },
                std::min(deadline, Clock::now() + answer_wait));
            if (!chunk) return status_only(ReadStatus::timeout);
            std::string bytes;
            Atom type = None;
            const Taken taken = take_property(bytes, type, over_limit ? 0 : limit - result.bytes.size());
            if (taken == Taken::failed) return status_only(ReadStatus::no_text);
            if (taken == Taken::too_large) {
                over_limit = true;
                result.bytes = std::string();
                continue;
            }
            if (bytes.empty()) return over_limit ? status_only(ReadStatus::too_large) : result;
            result.type = type;
            result.bytes += bytes;
        }
    }

    Display* m_display;
    const StopSignal& m_stop;
    Window m_window = None;
    Atom m_clipboard, m_utf8, m_targets, m_incr, m_secret_hint, m_property;
    std::vector<Atom> m_text_targets;
    bool m_has_xfixes = false;
    int m_xfixes_event_base = 0;
    bool m_changed = true; // the first look reads whatever is there
};

void watch(const std::stop_token& token, ClipboardHistory& history, int wake_fd) {
    // The stop request comes from another thread; writing the eventfd makes
    // every poll of this thread return at once.
    std::stop_callback wake_up(token, [wake_fd] {
        const std::uint64_t one = 1;
        if (write(wake_fd, &one, sizeof one) != sizeof one) log_error("the clipboard watcher could not be woken");
    });
    const StopSignal stop{token, wake_fd};

    auto next_look = Clock::now() + std::chrono::seconds(1);
    OwnedDisplay display;
    while (!(display = OwnedDisplay(XOpenDisplay(nullptr)))) {
        if (!stop.wait(-1, next_look)) return;
        next_look += std::chrono::seconds(1);
    }
    ClipboardReader reader(display.get(), stop);
    if (!reader.reports_changes())
        log_warning(
            "the X server reports no clipboard changes (no XFixes): the clipboard is looked at once a second");
    std::string last_seen;
    // The first look takes whatever was copied before the program started.
    if (!reader.idle_until(next_look)) return;
    for (;;) {
        const auto read_started = Clock::now();
        const ReadResult text = reader.read_text();
        if (text.status == ReadStatus::ok) record_clipboard_text(history, last_seen, text.bytes);
        if (text.status == ReadStatus::timeout || !reader.reports_changes()) {
            if (!reader.idle_until(Clock::now() + retry_wait)) return;
        }
        if (!reader.idle_until_changed()) return;
        if (!reader.idle_until(read_started + burst_wait)) return;
    }
}

} // namespace

struct ClipboardWatcher::State {
    OwnedFd wake;
    std::jthread thread; // last: stopped and joined before the descriptor closes
};

ClipboardWatcher::ClipboardWatcher(std::unique_ptr<State> state) : m_state(std::move(state)) {}
ClipboardWatcher::ClipboardWatcher(ClipboardWatcher&&) noexcept = default;
ClipboardWatcher& ClipboardWatcher::operator=(ClipboardWatcher&&) noexcept = default;
ClipboardWatcher::~ClipboardWatcher() = default;

std::expected<ClipboardWatcher, std::string> start_clipboard_watcher(ClipboardHistory& history) {
    auto state = std::make_unique<ClipboardWatcher::State>();
    state->wake = OwnedFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!state->wake) return std::unexpected("failed to spawn thread");
    try {
        state->thread = std::jthread(watch, std::ref(history), state->wake.get());
    } catch (const std::system_error&) {
        return std::unexpected("failed to spawn thread");
    }
    return ClipboardWatcher(std::move(state));
}

} // namespace kavri::platform
