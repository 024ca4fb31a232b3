// Copy -> read by the clipboard's watcher: this program copies a new text
// (it takes the CLIPBOARD selection, as any program that copies does) and
// times until some other client asks it for the text. Run it beside the one
// watcher being measured (kavri, or a peer clipboard manager) on a display
// where nothing else reads the clipboard; bench/clipboard_copy does that.
//   tools/with-display build/bench/clipboard_copy_bench [COPIES] [GAP_MS]
// Copies are GAP_MS to twice that apart, at random, so that a watcher that
// looks at fixed times is met at every phase of its period.
// Prints one line per copy ("read after X ms" or "not read") and a summary.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Owner {
    Display* display;
    Window window;
    Atom clipboard, targets, utf8, text_plain_utf8, text_plain;
    std::string text;
};

void answer(const Owner& o, const XSelectionRequestEvent& request, bool& text_asked) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = request.property == None ? request.target : request.property;
    if (request.target == o.targets) {
        const Atom offered[] = {o.targets, o.utf8, o.text_plain_utf8, XA_STRING, o.text_plain};
        XChangeProperty(o.display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 5);
    } else if (request.target == o.utf8 || request.target == o.text_plain_utf8 || request.target == XA_STRING ||
               request.target == o.text_plain) {
        XChangeProperty(o.display, request.requestor, reply.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(o.text.data()), static_cast<int>(o.text.size()));
        text_asked = true;
    } else {
        reply.property = None;
    }
    XSendEvent(o.display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(o.display);
}

// Answers requests until `until`; returns when the text was first asked for
// (if `stop_at_text`), else at `until`.
std::optional<Clock::time_point> serve(const Owner& o, Clock::time_point until, bool stop_at_text) {
    std::optional<Clock::time_point> asked;
    for (;;) {
        while (XPending(o.display) > 0) {
            XEvent event;
            XNextEvent(o.display, &event);
            if (event.type != SelectionRequest) continue;
            bool text_asked = false;
            answer(o, event.xselectionrequest, text_asked);
            if (text_asked && !asked) {
                asked = Clock::now();
                if (stop_at_text) return asked;
            }
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return asked;
        pollfd fd{ConnectionNumber(o.display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

} // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::atoi(argv[1]) : 40;
    const int gap_ms = argc > 2 ? std::atoi(argv[2]) : 300;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    Owner o{display,
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0),
            XInternAtom(display, "CLIPBOARD", False),
            XInternAtom(display, "TARGETS", False),
            XInternAtom(display, "UTF8_STRING", False),
            XInternAtom(display, "text/plain;charset=utf-8", False),
            XInternAtom(display, "text/plain", False),
            {}};
    std::vector<double> delays;
    int lost = 0;
    std::mt19937 random(20);
    std::uniform_int_distribution<int> jitter(0, gap_ms);
    for (int i = 0; i < copies; ++i) {
        o.text = "clipboard bench copy " + std::to_string(i) + " " +
                 std::to_string(Clock::now().time_since_epoch().count());
        const auto copied = Clock::now();
        XSetSelectionOwner(display, o.clipboard, o.window, CurrentTime);
        XFlush(display);
        const auto asked = serve(o, copied + std::chrono::seconds(3), true);
        if (asked) {
            const double ms = std::chrono::duration<double, std::milli>(*asked - copied).count();
            delays.push_back(ms);
            std::printf("copy %2d: read after %.1f ms\n", i, ms);
        } else {
            ++lost;
            std::printf("copy %2d: not read within 3 s\n", i);
        }
        // Whatever else the watcher asks for (more formats) is answered
        // before the next copy.
        serve(o, Clock::now() + std::chrono::milliseconds(gap_ms + jitter(random)), false);
    }
    std::ranges::sort(delays);
    if (delays.empty()) {
        std::printf("no copy was read (%d lost)\n", lost);
        return 1;
    }
    auto at = [&](double q) {
        return delays[static_cast<std::size_t>(q * static_cast<double>(delays.size() - 1))];
    };
    std::printf("copy -> read: median %.1f ms, p90 %.1f ms, min %.1f ms, max %.1f ms, %zu read, %d not read\n",
                at(0.5), at(0.9), delays.front(), delays.back(), delays.size(), lost);
    XCloseDisplay(display);
    return 0;
}
