// The window manager's client list (EWMH) read over a private connection,
// and activation through _NET_ACTIVE_WINDOW.
#include "platform/window_list.h"

#include "core/log.h"
#include "core/row_icons.h"
#include "core/unicode_text.h"
#include "core/window_rules.h"
#include "platform/event_loop.h"
#include "platform/linux/ewmh_window_facts_linux.h"
#include "platform/linux/owned_handles_linux.h"
#include "platform/linux/row_icons_linux.h"
#include "platform/linux/x11_error_trap_linux.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace kavri::platform {

namespace {

// The atoms used here, interned in one round trip.
struct Atoms {
    Atom utf8_string, net_wm_name, net_wm_window_type, net_wm_state, net_wm_pid, net_client_list, net_active_window,
        kavri_time, net_wm_icon;
};

Atoms intern_atoms(Display* d) {
    const char* names[] = {"UTF8_STRING",        "_NET_WM_NAME", "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_STATE",      "_NET_WM_PID",  "_NET_CLIENT_LIST",
                           "_NET_ACTIVE_WINDOW", "_KAVRI_TIME",  "_NET_WM_ICON"};
    Atom a[9];
    XInternAtoms(d, const_cast<char**>(names), 9, False, a);
    return Atoms{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]};
}

// What was last read of one client window; read again only after one of
// the properties it comes from changed.
struct KnownWindow {
    std::optional<OpenWindowInfo> row; // none: not listed, or gone
    bool stale = true;
};

// The list as the window manager and the clients last told it. The server
// reports every change of the client list (on the root) and of the
// properties a row is made of (on each client) as an event on this
// connection, so a listing costs a round trip or two plus a read of what
// changed, however many windows are open.
struct WindowCache {
    bool watching_root = false;
    bool list_stale = true;
    int icon_scale = 0; // the scale the windows' icons were picked for
    std::vector<Window> clients;
    std::unordered_map<Window, KnownWindow> windows;
};

// The service's one private connection and all it keeps about the server.
struct OpenWindowsState {
    OwnedDisplay display;
    Atoms atoms{};
    std::unordered_map<unsigned long, std::string> atom_names; // never change while the server runs
    Window time_probe = None;
    WindowCache cache;
};

OpenWindowsState& state() {
    static OpenWindowsState s = [] {
        OpenWindowsState made;
        made.display.reset(XOpenDisplay(nullptr));
        if (made.display) made.atoms = intern_atoms(made.display.get());
        return made;
    }();
    return s;
}

Display* connection() { return state().display.get(); }

const Atoms& atoms(Display*) { return state().atoms; }

struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes; // format 32 items arrive as C longs
    unsigned long items = 0;
};

// nullopt when the read failed (the window is gone); a type of None when
// the window has no such property.
std::optional<Property> read_property(Display* d, Window w, Atom name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // 4 MB of 32-bit units is far beyond any property read here.
    if (XGetWindowProperty(d, w, name, 0, 1L << 20, False, type, &actual, &format, &items, &after, &data) !=
        Success)
        return std::nullopt;
    const XOwned<unsigned char> owned(data);
    Property p{actual, format, {}, items};
    const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    if (owned && actual != None) p.bytes.assign(owned.get(), owned.get() + items * unit);
    return p;
}

std::vector<unsigned long> longs_of(const std::optional<Property>& p) {
    if (!p || p->type == None || p->format != 32) return {};
    std::vector<unsigned long> values(p->items);
    for (unsigned long i = 0; i < p->items; ++i) {
        long v;
        std::copy_n(p->bytes.data() + i * sizeof(long), sizeof(long), reinterpret_cast<unsigned char*>(&v));
        values[i] = static_cast<unsigned long>(v);
    }
    return values;
}

std::vector<unsigned long> read_longs(Display* d, Window w, Atom name, Atom type) {
    return longs_of(read_property(d, w, name, type));
}

std::string window_title(Display* d, Window w) {
    const Atom utf8 = atoms(d).utf8_string;
    if (auto p = read_property(d, w, atoms(d).net_wm_name, utf8); p && p->type != None && p->format == 8)
        return replace_invalid_utf8({reinterpret_cast<const char*>(p->bytes.data()), p->bytes.size()});
    auto p = read_property(d, w, XA_WM_NAME, AnyPropertyType);
    if (!p || p->type == None || p->format != 8) return {};
    std::string_view bytes{reinterpret_cast<const char*>(p->bytes.data()), p->bytes.size()};
    if (p->type == XA_STRING) return latin1_to_utf8(bytes);
    if (p->type == utf8) return replace_invalid_utf8(bytes);
    // COMPOUND_TEXT and other encodings: let Xlib convert.
    XTextProperty text{const_cast<unsigned char*>(p->bytes.data()), p->type, p->format, p->items};
    char** list = nullptr;
    int count = 0;
    std::string title;
    if (Xutf8TextPropertyToTextList(d, &text, &list, &count) >= Success && list != nullptr) {
        for (int i = 0; i < count; ++i) title += list[i];
        XFreeStringList(list);
    }
    return replace_invalid_utf8(title);
}

std::string application_name(Display* d, Window w) {
    XClassHint hint{};
    if (XGetClassHint(d, w, &hint) == 0) return {};
    const XOwned<char> instance(hint.res_name), klass(hint.res_class);
    const char* name = klass && *klass ? klass.get() : (instance ? instance.get() : "");
    return latin1_to_utf8(name);
}

// Atom names never change while the server runs, so each is asked for once.
std::vector<std::string> atom_names(Display* d, const std::vector<unsigned long>& values) {
    auto& known = state().atom_names;
    std::vector<std::string> names;
    for (unsigned long a : values) {
        auto it = known.find(a);
        if (it == known.end()) {
            const XOwned<char> name(XGetAtomName(d, static_cast<Atom>(a)));
            if (name == nullptr) continue;
            it = known.emplace(a, name.get()).first;
        }
        names.push_back(it->second);
    }
    return names;
}

// nullopt when the window is gone.
std::optional<WindowFacts> window_facts(Display* d, Window w) {
    const auto types = read_property(d, w, atoms(d).net_wm_window_type, XA_ATOM);
    if (!types) return std::nullopt;
    const auto pid = read_longs(d, w, atoms(d).net_wm_pid, XA_CARDINAL);
    return ewmh_window_facts(atom_names(d, longs_of(types)),
                             atom_names(d, read_longs(d, w, atoms(d).net_wm_state, XA_ATOM)),
                             !pid.empty() && pid[0] == static_cast<unsigned long>(getpid()));
}

std::vector<Window> client_list(Display* d) {
    std::vector<Window> windows;
    for (unsigned long w : read_longs(d, DefaultRootWindow(d), atoms(d).net_client_list, XA_WINDOW))
        windows.push_back(static_cast<Window>(w));
    return windows;
}

WindowCache& cache() { return state().cache; }

bool is_row_property(Display* d, Atom atom) {
    const Atoms& a = atoms(d);
    return atom == a.net_wm_name || atom == XA_WM_NAME || atom == XA_WM_CLASS || atom == a.net_wm_window_type ||
           atom == a.net_wm_state || atom == a.net_wm_pid || atom == a.net_wm_icon;
}

void take_changes(Display* d, WindowCache& c) {
    // After the sync every event the server has sent so far is queued.
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != PropertyNotify) continue;
        const XPropertyEvent& change = event.xproperty;
        if (change.window == DefaultRootWindow(d)) {
            if (change.atom == atoms(d).net_client_list) c.list_stale = true;
        } else if (auto it = c.windows.find(change.window);
                   it != c.windows.end() && is_row_property(d, change.atom)) {
            it->second.stale = true;
        }
    }
}

// The window's own pixels, at the size that suits a row; read once per
// change of the property, and only the chosen image is kept. The path is
// that of the pixels, so windows with the same icon share one.
std::string window_icon(Display* d, Window w) {
    const auto values = read_longs(d, w, atoms(d).net_wm_icon, XA_CARDINAL);
    auto image = pick_net_wm_icon(values, row_icon_size * row_icon_scale());
    if (!image) return {};
    return register_row_icon({.name = {}, .pixels = std::move(*image)});
}

std::optional<OpenWindowInfo> read_row(Display* d, Window w) {
    const auto facts = window_facts(d, w);
    if (!facts || !is_listed_window(*facts)) return std::nullopt;
    return OpenWindowInfo{static_cast<std::uint32_t>(w), window_title(d, w), application_name(d, w),
                          window_icon(d, w)};
}

// A window that closes between the list and these reads fails them
// (BadWindow, which the trap keeps away from the default handler) and is
// left out.
std::vector<OpenWindowInfo> listed_windows(Display* d) {
    X11ErrorTrap trap(d);
    WindowCache& c = cache();
    if (!c.watching_root) {
        XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
        c.watching_root = true;
        c.list_stale = true;
    }
    take_changes(d, c);
    if (c.list_stale) {
        c.list_stale = false;
        c.clients = client_list(d);
        std::unordered_map<Window, KnownWindow> kept;
        for (Window w : c.clients) {
            if (auto it = c.windows.find(w); it != c.windows.end()) {
                kept.emplace(w, std::move(it->second));
            } else {
                // Asked for before the first read, so no change is missed.
                XSelectInput(d, w, PropertyChangeMask);
                kept.emplace(w, KnownWindow{});
            }
        }
        c.windows = std::move(kept);
    }
    // A window's icon is the one of its sizes that suits the rows' scale:
    // after a change of scale every window is read again.
    if (const int scale = row_icon_scale(); scale != c.icon_scale) {
        c.icon_scale = scale;
        for (auto& entry : c.windows) entry.second.stale = true;
    }
    std::vector<OpenWindowInfo> list;
    for (Window w : c.clients) {
        KnownWindow& known = c.windows[w];
        if (known.stale) {
            known.stale = false;
            known.row = read_row(d, w);
        }
        if (!known.row) continue;
        list.push_back(*known.row);
        // Without pixels of its own, the icon of its application, which
        // may have been listed only since the window was read.
        if (list.back().icon.empty()) list.back().icon = app_icon_for_window_class(list.back().app_name);
    }
    return list;
}

// A real server time for the activation request: the time of the latest
// user event, else the time the server stamps on a property change.
Time server_time(Display* d) {
    if (unsigned t = current_event_time(); t != 0) return t;
    Window& probe = state().time_probe;
    if (probe == None) {
        probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d, probe, PropertyChangeMask);
    }
    XChangeProperty(d, probe, atoms(d).kavri_time, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XIfEvent(
        d, &event,
        [](Display*, XEvent* e, XPointer arg) -> Bool {
            return e->type == PropertyNotify && e->xproperty.window == *reinterpret_cast<Window*>(arg);
        },
        reinterpret_cast<XPointer>(&probe));
    return event.xproperty.time;
}

void request_activation(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atoms(d).net_active_window;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2; // the request comes from a direct user action
    e.xclient.data.l[1] = static_cast<long>(server_time(d));
    e.xclient.data.l[2] = 0;
    if (XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e) == 0)
        log_warning("the activation of window " + std::to_string(w) + " could not be sent");
    XFlush(d);
}

} // namespace

std::expected<std::vector<OpenWindowInfo>, std::string> list_open_windows() {
    Display* d = connection();
    if (d == nullptr) return std::unexpected("no X display");
    return listed_windows(d);
}

void activate_window(std::uint32_t id, std::string_view app_name) {
    Display* d = connection();
    if (d == nullptr) {
        log_warning("no X display: window " + std::to_string(id) + " was not activated");
        return;
    }
    const auto clients = client_list(d);
    if (std::ranges::find(clients, static_cast<Window>(id)) != clients.end()) {
        request_activation(d, static_cast<Window>(id));
        return;
    }
    const auto windows = listed_windows(d);
    std::vector<std::string> titles;
    titles.reserve(windows.size());
    for (const auto& w : windows) titles.push_back(w.title);
    if (auto i = match_window_title(titles, app_name)) request_activation(d, static_cast<Window>(windows[*i].id));
}

} // namespace kavri::platform
