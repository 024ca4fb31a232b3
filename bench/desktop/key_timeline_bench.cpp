// One key press in the launcher window, stage by stage, with the program's
// own host commands answering the page: the XTEST press, the toolkit's key
// event, keydown and input in the page, the page's frame for the echo and
// when its script thread is free again after it, the command reaching the
// host and its answer, the rows changed in the page and the page's next
// frame, the toolkit drawing the view, and the X server's DAMAGE report
// after which the search strip (the echo) and the rows strip differ from
// before the press.
//   tools/with-display build/bench/key_timeline_bench [apps|snippets] [PRESSES] [SCRIPT]
// "apps" lists 200 plain windows of this process's own second connection,
// "snippets" 5,000 snippets; "x" and BackSpace are pressed in turn. Every
// stage is printed as ms after the press: the median over the presses, and
// the first presses one by one with the regions the X server saw drawn;
// then, per key, how often the echo and the rows came in the same frame
// (the same DAMAGE report) and the spread of press -> rows on screen.
// Page times come from performance.now() on the same wall clock as the
// host's, in whole ms as WebKit rounds them. A SCRIPT, if given, runs in
// the page first (a style rule, say), to try a change in the real window.
// KEY_TIMELINE_SHOW=N prints the first N presses one by one,
// KEY_TIMELINE_PAUSE_MS=MS waits for the window to be still that long
// before each press (past the caret's blinking, say), and
// KEY_TIMELINE_AFTER=SCRIPT runs in the page after the presses.
// Nothing is asserted.
#include "app/host_commands.h"
#include "app/page_requests.h"
#include "core/clipboard_history.h"
#include "core/json_text.h"
#include "page_script.h"
#include "platform/event_loop.h"
#include "platform/launcher_window.h"
#include "platform/linux/launcher_window_linux.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kavri::Json;
using kavri::bench::pump_for;
using kavri::bench::pump_until;
using kavri::bench::run_page_script;

double wall_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }

// The search bar is the top 66 pixels of the window; the rows strip is all below it.
constexpr int search_bottom = 66;
constexpr int rows_top = 70;

struct Screen {
    Display* display = nullptr;
    Window window = None;
    Damage damage = None;
    int damage_event = 0;
    int width = 0, height = 0;
    std::vector<char> search_before, rows_before;
    // Times of this press (wall ms); NaN until seen.
    std::vector<double> damages;
    std::vector<std::string> areas;
    double echo = NAN, rows = NAN;
};

Screen screen;

std::vector<char> pixels(int top, int bottom) {
    XImage* image = XGetImage(screen.display, screen.window, 0, top, static_cast<unsigned>(screen.width),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<char> bytes(image->data,
                            image->data + static_cast<std::ptrdiff_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return bytes;
}

gboolean on_x_events() {
    bool damaged = false;
    while (XPending(screen.display) > 0) {
        XEvent event;
        XNextEvent(screen.display, &event);
        if (event.type == screen.damage_event + XDamageNotify) damaged = true;
    }
    if (!damaged) return G_SOURCE_CONTINUE;
    const double now = wall_ms();
    const XserverRegion parts = XFixesCreateRegion(screen.display, nullptr, 0);
    XDamageSubtract(screen.display, screen.damage, None, parts);
    int count = 0;
    XRectangle bounds{};
    XRectangle* rects = XFixesFetchRegionAndBounds(screen.display, parts, &count, &bounds);
    if (rects != nullptr) XFree(rects);
    XFixesDestroyRegion(screen.display, parts);
    screen.areas.push_back(std::to_string(bounds.width) + "x" + std::to_string(bounds.height) + "+" +
                           std::to_string(bounds.x) + "+" + std::to_string(bounds.y));
    screen.damages.push_back(now);
    if (std::isnan(screen.echo) && pixels(0, search_bottom) != screen.search_before) screen.echo = now;
    if (std::isnan(screen.rows) && pixels(rows_top, screen.height) != screen.rows_before) screen.rows = now;
    return G_SOURCE_CONTINUE;
}

// Xlib reads events off the socket during any request (XGetImage among
// them) and queues them, so the source asks the queue as well as the socket.
struct XSource {
    GSource source;
    GPollFD poll;
};

GSourceFuncs x_source_funcs = {
    .prepare = [](GSource*, gint* timeout) -> gboolean {
        *timeout = -1;
        return XEventsQueued(screen.display, QueuedAlready) > 0;
    },
    .check = [](GSource* source) -> gboolean {
        return XEventsQueued(screen.display, QueuedAlready) > 0 ||
               (reinterpret_cast<XSource*>(source)->poll.revents & G_IO_IN) != 0;
    },
    .dispatch = [](GSource*, GSourceFunc, gpointer) -> gboolean { return on_x_events(); },
    .finalize = nullptr,
    .closure_callback = nullptr,
    .closure_marshal = nullptr,
};

void watch_x_events() {
    GSource* source = g_source_new(&x_source_funcs, sizeof(XSource));
    auto* x = reinterpret_cast<XSource*>(source);
    x->poll.fd = ConnectionNumber(screen.display);
    x->poll.events = G_IO_IN;
    g_source_add_poll(source, &x->poll);
    g_source_attach(source, nullptr);
}

void press(KeySym key) {
    const KeyCode code = XKeysymToKeycode(screen.display, key);
    XTestFakeKeyEvent(screen.display, code, True, 0);
    XTestFakeKeyEvent(screen.display, code, False, 0);
    XFlush(screen.display);
}

// What the toolkit and the host saw, in wall ms.
struct HostMarks {
    std::vector<double> keys, draws, messages, replies;
} host;

gboolean on_key(GtkWidget*, GdkEvent*, gpointer) {
    host.keys.push_back(wall_ms());
    return FALSE;
}

gboolean on_draw(GtkWidget*, cairo_t*, gpointer) {
    host.draws.push_back(wall_ms());

    return FALSE;
}

// Marks taken in the page: each keydown (its event time and the handler's),
// each input, each change of the page's elements and the frame after it.
constexpr const char* page_probe = R"js(
const now = () => performance.timeOrigin + performance.now();
window.__marks = [];
addEventListener('keydown', () => __marks.push(['keydown', now()]), true);
addEventListener('input', () => {
  __marks.push(['input', now()]);
  requestAnimationFrame(() => { __marks.push(['echo frame', now()]); setTimeout(() => __marks.push(['echo free', now()]), 0); });
}, true);
const bridge = window.__kavri;
window.__kavri = {
  invoke(command, args) {
    __marks.push(['invoke', now()]);
    return bridge.invoke(command, args).then((answer) => (__marks.push(['answer', now()]), answer));
  },
  shell: bridge.shell,
};
new MutationObserver(() => {
  __marks.push(['dom', now()]);
  requestAnimationFrame(() => __marks.push(['frame', now()]));
}).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
return String(performance.now());
)js";

std::optional<double> first_after(const std::vector<double>& times, double after) {
    for (double t : times)
        if (t >= after) return t;
    return std::nullopt;
}

void write_snippets(const fs::path& home, int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        char title[64];
        std::snprintf(title, sizeof title, "%s snippet %04d", i % 2 ? "xenon" : "note", i);
        std::string content = "Body of snippet " + std::to_string(i) + ": ";
        for (int r = 0; r < 6; ++r) content += "lorem ipsum ";
        list.push_back(Json{{"title", title}, {"content", content}, {"tags", Json::array({"bench"})}});
    }
    fs::create_directories(home / ".kavri");
    std::ofstream(home / ".kavri" / "snippets.json") << list.dump(2);
}

Display* hold_windows(int count) {
    Display* d = XOpenDisplay(nullptr);
    for (int i = 0; i < count; ++i) {
        const Window w =
            XCreateSimpleWindow(d, DefaultRootWindow(d), 10 + i % 40, 10 + i % 30, 320, 200, 0, 0, 0x404040);
        char title[64];
        std::snprintf(title, sizeof title, "%s window %04d", i % 2 ? "xenon" : "note", i);
        XStoreName(d, w, title);
        std::string name = "benchwin", klass = "BenchWin";
        XClassHint hint{name.data(), klass.data()};
        XSetClassHint(d, w, &hint);
        XMapWindow(d, w);
    }
    XSync(d, False);
    return d;
}

Window focused_toplevel() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(screen.display, &focus, &revert);
    return focus;
}

bool has_focus(Window window) {
    Window w = focused_toplevel();
    while (w != None && w != PointerRoot) {
        if (w == window) return true;
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(screen.display, w, &root, &parent, &children, &count) == 0) return false;
        if (children != nullptr) XFree(children);
        if (parent == root) return false;
        w = parent;
    }
    return false;
}

// Until no damage came for quiet_ms, or 5 s at most.
void settle(double quiet_ms) {
    const double until = wall_ms() + 5000;
    while (wall_ms() < until) {
        const std::size_t seen = screen.damages.size();
        pump_for(std::chrono::milliseconds(static_cast<int>(quiet_ms)));
        if (screen.damages.size() == seen) return;
    }
}

double median(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    if (v.empty()) return NAN;
    std::ranges::sort(v);
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "snippets";
    const int presses = argc > 2 ? std::atoi(argv[2]) : 40;
    // KEY_TIMELINE_SHOW=N prints the first N presses one by one (6 unless set).
    const char* shown = std::getenv("KEY_TIMELINE_SHOW");
    const int shown_presses = shown != nullptr ? std::atoi(shown) : 6;
    if (what != "apps" && what != "snippets") {
        std::fprintf(stderr, "usage: key_timeline_bench [apps|snippets] [PRESSES]\n");
        return 2;
    }
    const fs::path home = kavri::bench::use_scratch_home("/tmp/kavri-timeline-bench-XXXXXX");
    if (home.empty()) return 1;
    if (what == "snippets") write_snippets(home, 5000);
    if (!kavri::platform::init_desktop(argc, argv)) return 1;

    screen.display = XOpenDisplay(nullptr);
    int damage_error = 0;
    if (!XDamageQueryExtension(screen.display, &screen.damage_event, &damage_error)) {
        std::fprintf(stderr, "key_timeline_bench: the X server has no DAMAGE extension\n");
        return 1;
    }
    Display* holder = nullptr;
    if (what == "apps") {
        holder = hold_windows(200);
        const Atom client_list = XInternAtom(screen.display, "_NET_CLIENT_LIST", False);
        for (int tries = 0; tries < 400; ++tries) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(screen.display, DefaultRootWindow(screen.display), client_list, 0, 4096, False,
                               AnyPropertyType, &type, &format, &items, &after, &data);
            if (data != nullptr) XFree(data);
            if (items >= 200) break;
            g_usleep(10000);
        }
    }

    kavri::ClipboardHistory history;
    kavri::PageRequests requests(kavri::host_commands(history));
    auto handler = [&requests](std::string message, kavri::platform::BridgeReply reply) {
        host.messages.push_back(wall_ms());
        requests.handle(std::move(message), [reply = std::move(reply)](std::expected<std::string, std::string> a) {
            host.replies.push_back(wall_ms());
            reply(std::move(a));
        });
    };
    if (!kavri::bench::open_launcher(handler, "key_timeline_bench")) return 1;
    GtkWindow* window = kavri::platform::launcher_gtk_window();
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), nullptr);
    g_signal_connect_after(kavri::platform::launcher_web_view(), "draw", G_CALLBACK(on_draw), nullptr);
    kavri::platform::show_launcher_window();
    kavri::platform::focus_launcher_window(0);
    screen.window = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)));
    for (int tries = 0; tries < 300 && !has_focus(screen.window); ++tries) pump_for(std::chrono::milliseconds(10));
    if (!has_focus(screen.window)) {
        std::fprintf(stderr, "key_timeline_bench: the launcher window did not take the focus\n");
        return 1;
    }
    screen.damage = XDamageCreate(screen.display, screen.window, XDamageReportNonEmpty);
    XSync(screen.display, False);
    watch_x_events();
    settle(500);
    if (what == "snippets") {
        for (int i = 0; i < 2; ++i) {
            press(XK_Tab);
            settle(500);
        }
    }
    if (argc > 3) std::printf("page script: %s\n", run_page_script(argv[3]).c_str());
    const std::string probe = run_page_script(page_probe);
    if (probe.starts_with("error")) {
        std::fprintf(stderr, "key_timeline_bench: %s\n", probe.c_str());
        return 1;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(screen.display, screen.window, &attributes);
    screen.width = attributes.width;
    screen.height = attributes.height;
    if (pixels(0, search_bottom).empty() || pixels(rows_top, screen.height).empty()) {
        std::fprintf(stderr, "key_timeline_bench: the window's pixels cannot be read (%dx%d)\n", screen.width,
                     screen.height);
        return 1;
    }

    // Per stage, ms after each press.
    const std::vector<std::string> stages = {"toolkit key event",
                                             "page keydown",
                                             "page input",
                                             "page invoke",
                                             "host got the command",
                                             "host answered",
                                             "page echo frame",
                                             "page free after echo frame",
                                             "toolkit drew view (1st)",
                                             "X damage, echo on screen",
                                             "page answer parsed",
                                             "page rows changed",
                                             "page frame after it",
                                             "toolkit drew view after rows",
                                             "X damage, rows on screen"};
    std::map<std::string, std::vector<double>> at;
    struct KeyFrames {
        int presses = 0;
        int same_frame = 0;
        std::vector<double> rows;
    };
    std::map<std::string, KeyFrames> by_key;
    int lost = 0;
    const KeySym keys[] = {XK_x, XK_BackSpace};
    int turn = 0;
    for (int i = 0; i < presses; ++i) {
        if (const char* pause = std::getenv("KEY_TIMELINE_PAUSE_MS")) settle(std::atof(pause));
        screen.search_before = pixels(0, search_bottom);
        screen.rows_before = pixels(rows_top, screen.height);
        screen.damages.clear();
        screen.areas.clear();
        screen.echo = screen.rows = NAN;
        host = HostMarks{};
        const double pressed = wall_ms();
        press(keys[turn]);
        const double deadline = pressed + 3000;
        const guint wake = g_timeout_add(
            10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        pump_until([&] { return !std::isnan(screen.rows) || wall_ms() > deadline; });
        g_source_remove(wake);
        if (std::isnan(screen.rows)) {
            if (i < shown_presses) {
                std::printf("press %d: no rows within 3 s; damage:", i);
                for (std::size_t k = 0; k < std::min<std::size_t>(screen.damages.size(), 4); ++k)
                    std::printf(" %.1f ms %s", screen.damages[k] - pressed, screen.areas[k].c_str());
                std::printf("\n");
            }
            ++lost;
            continue;
        }
        settle(150);
        turn = 1 - turn;
        const auto marks = kavri::parse_strict_json(run_page_script("return JSON.stringify(__marks.splice(0));"));
        if (!marks) {
            std::fprintf(stderr, "key_timeline_bench: the page's marks cannot be read\n");
            return 1;
        }
        std::map<std::string, std::vector<std::vector<double>>> page;
        for (const auto& mark : *marks) {
            std::vector<double> values;
            for (std::size_t k = 1; k < mark.size(); ++k) values.push_back(mark[k].get<double>());
            page[mark[0].get<std::string>()].push_back(values);
        }
        const auto page_first = [&](const std::string& name, std::size_t field, double after) -> double {
            for (const auto& values : page[name])
                if (values[field] >= after - 1) return values[field];
            return NAN;
        };
        std::map<std::string, double> t;
        t["toolkit key event"] = first_after(host.keys, pressed).value_or(NAN);
        t["page keydown"] = page_first("keydown", 0, pressed);
        t["page input"] = page_first("input", 0, pressed);
        t["page echo frame"] = page_first("echo frame", 0, pressed);
        t["page invoke"] = page_first("invoke", 0, pressed);
        t["page free after echo frame"] = page_first("echo free", 0, pressed);
        t["page answer parsed"] = page_first("answer", 0, pressed);
        t["host got the command"] = first_after(host.messages, pressed).value_or(NAN);
        t["host answered"] = first_after(host.replies, pressed).value_or(NAN);
        t["page rows changed"] = page_first("dom", 0, t["host answered"]);
        t["page frame after it"] = page_first("frame", 0, t["page rows changed"]);
        t["toolkit drew view (1st)"] = first_after(host.draws, pressed).value_or(NAN);
        t["X damage, echo on screen"] = screen.echo;
        t["toolkit drew view after rows"] =
            first_after(host.draws, std::isnan(t["page frame after it"]) ? pressed : t["page frame after it"])
                .value_or(NAN);
        t["X damage, rows on screen"] = screen.rows;
        // The first presses one by one, with where the window was drawn.
        if (i < shown_presses) {
            std::printf("press %d (%s): echo %.1f ms, rows %.1f ms; damage:", i, turn ? "x" : "BackSpace",
                        screen.echo - pressed, screen.rows - pressed);
            for (std::size_t k = 0; k < std::min<std::size_t>(screen.damages.size(), 4); ++k)
                std::printf(" %.1f ms %s", screen.damages[k] - pressed, screen.areas[k].c_str());
            std::printf("%s\n", screen.damages.size() > 4 ? " ..." : "");
            std::printf(
                "    page input %.1f, rows changed %.1f, frame %.1f; toolkit drew:", t["page input"] - pressed,
                t["page rows changed"] - pressed, t["page frame after it"] - pressed);
            for (std::size_t k = 0; k < std::min<std::size_t>(host.draws.size(), 4); ++k)
                std::printf(" %.1f", host.draws[k] - pressed);
            std::printf("\n");
        }
        for (const auto& s : stages) at[s].push_back(t[s] - pressed);
        KeyFrames& frames = by_key[turn ? "x" : "BackSpace"];
        ++frames.presses;
        frames.same_frame += screen.echo == screen.rows;
        frames.rows.push_back(screen.rows - pressed);
    }
    std::printf("\nkey press -> rows, %s, %d presses (%d lost); ms after the XTEST press, median:\n",
                what == "apps" ? "Apps with 200 windows" : "Snippets with 5,000", presses, lost);
    for (const auto& s : stages) std::printf("  %-32s %7.1f\n", s.c_str(), median(at[s]));
    for (auto& [key, frames] : by_key) {
        std::ranges::sort(frames.rows);
        const auto at_fraction = [&](double q) {
            return frames.rows[static_cast<std::size_t>(q * static_cast<double>(frames.rows.size() - 1))];
        };
        std::printf(
            "%s: echo and rows in the same frame in %d of %d presses; press -> rows on screen: p10 %.1f, "
            "median %.1f, p90 %.1f, p95 %.1f, max %.1f ms\n",
            key.c_str(), frames.same_frame, frames.presses, at_fraction(0.1), median(frames.rows), at_fraction(0.9),
            at_fraction(0.95), frames.rows.back());
        std::printf("%s: press -> rows, every press (ms):", key.c_str());
        for (double ms : frames.rows) std::printf(" %.1f", ms);
        std::printf("\n");
    }
    // KEY_TIMELINE_AFTER=SCRIPT runs in the page after the presses, to read what a SCRIPT noted.
    if (const char* after = std::getenv("KEY_TIMELINE_AFTER"))
        std::printf("page script after the presses: %s\n", run_page_script(after).c_str());
    if (holder != nullptr) XCloseDisplay(holder);
    fs::remove_all(home);
    return 0;
}
