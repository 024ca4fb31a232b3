#include "platform/event_loop.h"

#include "core/log.h"
#include "platform/linux/desktop_session_linux.h"
#include "platform/linux/malloc_heap_linux.h"
#include "platform/linux/startup_environment_linux.h"
#include "platform/linux/web_view_linux.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kavri::platform {
namespace {

// Static objects are made before main() runs, on the thread that runs it.
const std::thread::id main_thread_id = std::this_thread::get_id();

struct EventLoopState {
    int exit_code = 0;
    bool exit_requested = false;
    std::vector<guint> signal_sources;
};

EventLoopState& state() {
    static EventLoopState s;
    return s;
}

gboolean on_stop_signal(gpointer) {
    exit_event_loop(0);
    return G_SOURCE_CONTINUE;
}

gboolean on_user_signal(gpointer signal) {
    log_info(std::string(GPOINTER_TO_INT(signal) == SIGUSR1 ? "SIGUSR1" : "SIGUSR2") +
             " received; it does nothing");
    return G_SOURCE_CONTINUE;
}

// A call the loop's last turns answered is still queued in the bus
// connection's own thread when the loop ends: a panel's click on the tray's
// quit item is answered at once and the item runs just after, so without
// this the program could end before the answer is written and leave the
// panel without it. Only a bus the program was given is asked for: with no
// address, GLib would start one of its own.
void send_what_the_session_bus_holds() {
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus != nullptr) {
        g_dbus_connection_flush_sync(bus, nullptr, &error);
        g_object_unref(bus);
    }
    if (error != nullptr) {
        log_info(std::string("the last answers on the session bus may not have gone out: ") + error->message);
        g_error_free(error);
    }
}

} // namespace

// A program started from a terminal has its streams already.
void connect_standard_streams() {}

bool init_desktop(int& argc, char**& argv) {
    // Before the toolkit, WebKit or any worker starts a thread.
    limit_malloc_arenas();
    if (!check_desktop_session()) return false;
    // The hotkey, window list and clipboard code talk X11 directly, so GTK
    // must use X11 too (under a Wayland session that means XWayland). Set
    // once: GDK keeps the text, and drops the earlier copy on a second call
    // without freeing it (a desktop opened again after its shutdown).
    [[maybe_unused]] static const bool backends_set = [] {
        gdk_set_allowed_backends("x11");
        return true;
    }();
    set_startup_environment();
    // Answered while the toolkit starts.
    start_sandbox_check();
    const bool opened = gtk_init_check(&argc, &argv);
    end_toolkit_startup_environment();
    if (!opened) {
        std::fputs("kavri: cannot open the X display (is DISPLAY set?)\n", stderr);
        return false;
    }
    return true;
}

int run_event_loop() {
    // An exit asked for before the loop runs (during start-up) still ends it.
    if (!state().exit_requested) gtk_main();
    state().exit_requested = false;
    send_what_the_session_bus_holds();
    return state().exit_code;
}

void exit_event_loop(int code) {
    state().exit_code = code;
    state().exit_requested = true;
    if (gtk_main_level() > 0) gtk_main_quit();
}

namespace {

// Runs the task once on the main loop at the given priority.
void queue_on_main_loop(gint priority, std::function<void()> task) {
    using Task = std::function<void()>;
    g_idle_add_full(
        priority,
        [](gpointer data) -> gboolean {
            (*static_cast<Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        std::make_unique<Task>(std::move(task)).release(),
        [](gpointer data) { std::unique_ptr<Task> owned(static_cast<Task*>(data)); });
}

} // namespace

void run_on_main_thread(std::function<void()> task) {
    if (std::this_thread::get_id() == main_thread_id) {
        task();
        return;
    }
    // Above the toolkit's redraw priority: an answer the page waits for
    // should not sit behind a busy frame clock.
    queue_on_main_loop(G_PRIORITY_DEFAULT, std::move(task));
}

void run_on_main_thread_later(std::function<void()> task) {
    // Below the toolkit's redraws and WebKit's own queued work, which run
    // at higher priorities.
    queue_on_main_loop(G_PRIORITY_DEFAULT_IDLE, std::move(task));
}

// GLib turns the signal into an event of the main loop, so the loop ends
// between two events as it does for the tray's quit item.
void exit_on_stop_signals() {
    auto& sources = state().signal_sources;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sources.push_back(g_unix_signal_add(signal, on_stop_signal, nullptr));
    // The user signals mean nothing to this program; by default they would
    // end it, a save in flight with it.
    for (int signal : {SIGUSR1, SIGUSR2})
        sources.push_back(g_unix_signal_add(signal, on_user_signal, GINT_TO_POINTER(signal)));
}

// GLib gives a signal back to the system once no source watches it. The
// display stays open: GTK cannot be started twice in one process, and the
// system closes the connection when the process ends.
void shutdown_desktop() {
    for (guint source : std::exchange(state().signal_sources, {})) g_source_remove(source);
}

UserEventTime current_event_time() { return gtk_get_current_event_time(); }

} // namespace kavri::platform
