// Writing goes through GTK on the main thread. Watching runs on a thread of
// its own with a private X connection: once a second it asks whether the
// CLIPBOARD selection changed hands (XFixes) and only then transfers the
// text, so a large text sitting on the clipboard is read once.
#include "clipboard.h"

#include "unicode_text.h"
#include "x11_text.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <gtk/gtk.h>
#include <poll.h>

#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

namespace kavri::platform {

std::expected<void, std::string> write_clipboard_text(std::string_view text) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::unexpected("no display for the clipboard");
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    return {};
}

namespace {

using clock = std::chrono::steady_clock;

// How long one answer of the owner may take, and a whole transfer.
constexpr auto answer_wait = std::chrono::seconds(1);
constexpr auto transfer_wait = std::chrono::seconds(10);

enum class ReadStatus { ok, no_text, timeout };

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

class ClipboardReader {
public:
    explicit ClipboardReader(Display* display) : m_display(display) {
        auto intern = [&](const char* name) { return XInternAtom(display, name, False); };
        m_clipboard = intern("CLIPBOARD");
        m_utf8 = intern("UTF8_STRING");
        m_targets = intern("TARGETS");
        m_incr = intern("INCR");
        m_secret_hint = intern("x-kde-passwordManagerHint");
        m_property = intern("_KAVRI_CLIPBOARD");
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, m_window, PropertyChangeMask); // INCR chunks arrive as property changes
        int error_base = 0;
        m_has_xfixes = XFixesQueryExtension(display, &m_xfixes_event_base, &error_base);
        if (m_has_xfixes)
            XFixesSelectSelectionInput(display, m_window, m_clipboard, XFixesSetSelectionOwnerNotifyMask);
        XFlush(display);
    }

    /// Waits until `until`, noting every change of the selection meanwhile.
    void idle_until(clock::time_point until) {
        wait_for([](const XEvent&) { return false; }, until);
    }

    /// True when the clipboard may hold something not yet read.
    bool changed() const { return m_changed || !m_has_xfixes; }

    /// Reads the clipboard as text, unless its owner marks it as secret.
    ReadResult read_text() {
        m_changed = false;
        if (XGetSelectionOwner(m_display, m_clipboard) == None) return {};
        ReadResult targets = convert(m_targets);
        if (targets.status == ReadStatus::timeout) return keep_changed(targets);
        if (targets.status == ReadStatus::ok && lists(targets.bytes, m_secret_hint)) {
            ReadResult hint = convert(m_secret_hint);
            if (hint.status == ReadStatus::timeout) return keep_changed(hint);
            std::string value = hint.bytes;
            while (!value.empty() && value.back() == '\0') value.pop_back();
            if (hint.status == ReadStatus::ok && value == "secret") return {};
        }
        ReadResult text = convert(m_utf8);
        if (text.status == ReadStatus::no_text) text = convert(XA_STRING);
        if (text.status == ReadStatus::timeout) return keep_changed(text);
        if (text.status == ReadStatus::ok) text.bytes = as_utf8(text);
        return text;
    }

private:
    // Some owners answer a UTF8_STRING request with their STRING (Latin-1)
    // text; the type of the answer tells which it is.
    static std::string as_utf8(ReadResult& text) {
        return text.type == XA_STRING ? latin1_to_utf8(text.bytes) : replace_invalid_utf8(text.bytes);
    }

    // An owner that did not answer in time is asked again at the next look.
    ReadResult keep_changed(ReadResult result) {
        m_changed = true;
        return result;
    }

    bool is_owner_change(const XEvent& event) const {
        return m_has_xfixes && event.type == m_xfixes_event_base + XFixesSelectionNotify &&
               reinterpret_cast<const XFixesSelectionNotifyEvent&>(event).selection == m_clipboard;
    }

    template <typename Predicate>
    std::optional<XEvent> wait_for(Predicate wanted, clock::time_point until) {
        for (;;) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (is_owner_change(event))
                    m_changed = true;
                else if (wanted(event))
                    return event;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left));
        }
    }

    bool lists(const std::string& atoms, Atom target) const {
        for (std::size_t at = 0; at + sizeof(long) <= atoms.size(); at += sizeof(long)) {
            long value;
            atoms.copy(reinterpret_cast<char*>(&value), sizeof(long), at);
            if (static_cast<Atom>(value) == target) return true;
        }
        return false;
    }

    // Takes the whole property off the window (deleting it), in the raw
    // layout Xlib gives: format-32 items as C longs.
    bool take_property(std::string& bytes, Atom& type) {
        long offset = 0;
        for (;;) {
            Atom actual = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, m_window, m_property, offset, 1L << 20, False, AnyPropertyType,
                                   &actual, &format, &items, &after, &data) != Success)
                return false;
            const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
            if (data) {
                bytes.append(reinterpret_cast<const char*>(data), items * unit);
                XFree(data);
            }
            type = actual;
            if (after == 0) break;
            offset += static_cast<long>(items * static_cast<unsigned long>(format) / 32);
        }
        XDeleteProperty(m_display, m_window, m_property);
        XFlush(m_display);
        return true;
    }

    ReadResult convert(Atom target) {
        const auto deadline = clock::now() + transfer_wait;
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
            std::min(deadline, clock::now() + answer_wait));
        if (!notify) return status_only(ReadStatus::timeout);
        if (notify->xselection.property == None) return status_only(ReadStatus::no_text);

        ReadResult result = status_only(ReadStatus::ok);
        if (!take_property(result.bytes, result.type)) return status_only(ReadStatus::no_text);
        if (result.type != m_incr) return result;

        // Large transfers: the owner puts one chunk after another on the
        // property, each after the previous one was deleted; an empty chunk
        // ends the text.
        result.bytes.clear();
        const Atom property = m_property;
        for (;;) {
            auto chunk = wait_for(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window &&
                           e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                },
                std::min(deadline, clock::now() + answer_wait));
            if (!chunk) return status_only(ReadStatus::timeout);
            std::string bytes;
            Atom type = None;
            if (!take_property(bytes, type)) return status_only(ReadStatus::no_text);
            if (bytes.empty()) return result;
            result.type = type;
            result.bytes += bytes;
        }
    }

    Display* m_display;
    Window m_window = None;
    Atom m_clipboard, m_utf8, m_targets, m_incr, m_secret_hint, m_property;
    bool m_has_xfixes = false;
    int m_xfixes_event_base = 0;
    bool m_changed = true; // the first look reads whatever is there
};

[[noreturn]] void watch(ClipboardHistory* history) {
    Display* display = nullptr;
    auto next_look = clock::now() + std::chrono::seconds(1);
    while ((display = XOpenDisplay(nullptr)) == nullptr) {
        std::this_thread::sleep_until(next_look);
        next_look += std::chrono::seconds(1);
    }
    ClipboardReader reader(display);
    std::string last_seen;
    for (;;) {
        reader.idle_until(next_look);
        next_look = std::max(next_look + std::chrono::seconds(1), clock::now());
        if (!reader.changed()) continue;
        ReadResult text = reader.read_text();
        if (text.status == ReadStatus::ok) record_clipboard_text(*history, last_seen, text.bytes);
    }
}

} // namespace

std::expected<void, std::string> start_clipboard_watcher(ClipboardHistory& history) {
    try {
        std::thread(watch, &history).detach();
    } catch (const std::system_error&) {
        return std::unexpected("failed to spawn thread");
    }
    return {};
}

} // namespace kavri::platform
