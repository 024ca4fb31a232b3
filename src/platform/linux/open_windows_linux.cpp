// The window manager's client list (EWMH) read over a private connection,
// and activation through _NET_ACTIVE_WINDOW.
#include "open_windows.h"

#include "event_loop.h"
#include "unicode_text.h"
#include "window_rules.h"
#include "x11_error_trap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <optional>

namespace kavri::platform {

namespace {

Display* connection()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

Atom atom(Display* d, const char* name)
{
    return XInternAtom(d, name, False);
}

struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes; // format 32 items arrive as C longs
    unsigned long items = 0;
};

std::optional<Property> read_property(Display* d, Window w, Atom name, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // 4 MB of 32-bit units is far beyond any property read here.
    if (XGetWindowProperty(d, w, name, 0, 1L << 20, False, type, &actual, &format, &items, &after, &data) != Success)
        return std::nullopt;
    if (actual == None) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    Property p{actual, format, {}, items};
    const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    if (data) {
        p.bytes.assign(data, data + items * unit);
        XFree(data);
    }
    return p;
}

std::vector<unsigned long> read_longs(Display* d, Window w, Atom name, Atom type)
{
    auto p = read_property(d, w, name, type);
    if (!p || p->format != 32)
        return {};
    std::vector<unsigned long> values(p->items);
    for (unsigned long i = 0; i < p->items; ++i) {
        long v;
        std::copy_n(p->bytes.data() + i * sizeof(long), sizeof(long), reinterpret_cast<unsigned char*>(&v));
        values[i] = static_cast<unsigned long>(v);
    }
    return values;
}

std::string latin1_to_utf8(std::string_view bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Valid UTF-8 as it stands; invalid bytes become U+FFFD so that the title
// can always travel as JSON text.
std::string as_utf8(std::string_view bytes)
{
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = 1;
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        if (c >= 0x80 && (i + len > bytes.size() || !is_valid_utf8(bytes.substr(i, len)))) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(bytes.substr(i, len));
        i += len;
    }
    return out;
}

std::string window_title(Display* d, Window w)
{
    const Atom utf8 = atom(d, "UTF8_STRING");
    if (auto p = read_property(d, w, atom(d, "_NET_WM_NAME"), utf8); p && p->format == 8)
        return as_utf8({reinterpret_cast<const char*>(p->bytes.data()), p->bytes.size()});
    auto p = read_property(d, w, XA_WM_NAME, AnyPropertyType);
    if (!p || p->format != 8)
        return {};
    std::string_view bytes{reinterpret_cast<const char*>(p->bytes.data()), p->bytes.size()};
    if (p->type == XA_STRING)
        return latin1_to_utf8(bytes);
    if (p->type == utf8)
        return as_utf8(bytes);
    // COMPOUND_TEXT and other encodings: let Xlib convert.
    XTextProperty text{const_cast<unsigned char*>(p->bytes.data()), p->type, p->format, p->items};
    char** list = nullptr;
    int count = 0;
    std::string title;
    if (Xutf8TextPropertyToTextList(d, &text, &list, &count) >= Success && list != nullptr) {
        for (int i = 0; i < count; ++i)
            title += list[i];
        XFreeStringList(list);
    }
    return as_utf8(title);
}

std::string application_name(Display* d, Window w)
{
    XClassHint hint{};
    if (XGetClassHint(d, w, &hint) == 0)
        return {};
    std::string name = hint.res_class && *hint.res_class ? hint.res_class : (hint.res_name ? hint.res_name : "");
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return latin1_to_utf8(name);
}

std::vector<std::string> atom_names(Display* d, const std::vector<unsigned long>& atoms)
{
    std::vector<std::string> names;
    for (unsigned long a : atoms) {
        char* name = XGetAtomName(d, static_cast<Atom>(a));
        if (name) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

WindowFacts window_facts(Display* d, Window w)
{
    WindowFacts facts;
    facts.types = atom_names(d, read_longs(d, w, atom(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM));
    facts.states = atom_names(d, read_longs(d, w, atom(d, "_NET_WM_STATE"), XA_ATOM));
    auto pid = read_longs(d, w, atom(d, "_NET_WM_PID"), XA_CARDINAL);
    facts.own = !pid.empty() && pid[0] == static_cast<unsigned long>(getpid());
    return facts;
}

std::vector<Window> client_list(Display* d)
{
    std::vector<Window> windows;
    for (unsigned long w : read_longs(d, DefaultRootWindow(d), atom(d, "_NET_CLIENT_LIST"), XA_WINDOW))
        windows.push_back(static_cast<Window>(w));
    return windows;
}

std::vector<OpenWindowInfo> listed_windows(Display* d)
{
    std::vector<OpenWindowInfo> list;
    for (Window w : client_list(d)) {
        // A window may close between the list and these reads; its reads
        // then fail (BadWindow, caught by the trap) and it is left out.
        X11ErrorTrap trap(d);
        WindowFacts facts = window_facts(d, w);
        OpenWindowInfo info{static_cast<std::uint32_t>(w), window_title(d, w), application_name(d, w)};
        if (trap.sync() != 0 || !is_listed_window(facts))
            continue;
        list.push_back(std::move(info));
    }
    return list;
}

// A real server time for the activation request: the time of the latest
// user event, else the time the server stamps on a property change.
Time server_time(Display* d)
{
    if (unsigned t = current_event_time(); t != 0)
        return t;
    static Window probe = [d] {
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d, w, PropertyChangeMask);
        return w;
    }();
    const Atom name = atom(d, "_KAVRI_TIME");
    XChangeProperty(d, probe, name, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XIfEvent(
        d, &event,
        [](Display*, XEvent* e, XPointer arg) -> Bool {
            return e->type == PropertyNotify && e->xproperty.window == *reinterpret_cast<Window*>(arg);
        },
        reinterpret_cast<XPointer>(&probe));
    return event.xproperty.time;
}

void request_activation(Display* d, Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom(d, "_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2; // the request comes from a direct user action
    e.xclient.data.l[1] = static_cast<long>(server_time(d));
    e.xclient.data.l[2] = 0;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

} // namespace

std::expected<std::vector<OpenWindowInfo>, std::string> list_open_windows()
{
    Display* d = connection();
    if (d == nullptr)
        return std::unexpected("no X display");
    return listed_windows(d);
}

void activate_window(std::uint32_t id, std::string_view app_name)
{
    Display* d = connection();
    if (d == nullptr)
        return;
    const auto clients = client_list(d);
    if (std::ranges::find(clients, static_cast<Window>(id)) != clients.end()) {
        request_activation(d, static_cast<Window>(id));
        return;
    }
    const auto windows = listed_windows(d);
    std::vector<std::string> titles;
    for (const auto& w : windows)
        titles.push_back(w.title);
    if (auto i = match_window_title(titles, app_name))
        request_activation(d, static_cast<Window>(windows[*i].id));
}

} // namespace kavri::platform
