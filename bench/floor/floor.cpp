// The floor: the least a program can be that shows one web page in a GTK 3
// window on a hotkey. One window, one web view with the launcher's web-view
// settings (ephemeral data, software drawing, the web process in its
// sandbox, page served from a custom scheme, the same start-up environment),
// a passive Ctrl+Space grab on the root window of a private X connection.
// Its page is a text box and nothing else.
//   floor [--exit-when-loaded]
// With --exit-when-loaded it prints "page loaded after N ms" (from main())
// and exits once the page's load has finished; otherwise it runs until
// killed, the hotkey showing and hiding the window.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The caret does not blink, so whatever changes on screen after a key press
// is the echo of that key.
constexpr const char* page =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Floor</title>"
    "<style>body{margin:0;background:#09090b}input{width:90%;margin:16px;font-size:18px;"
    "color:#fff;background:#1e1e1e;border:0;caret-color:transparent}</style></head>"
    "<body><input id=\"q\" autofocus></body></html>";

GtkWidget* window = nullptr;
bool exit_when_loaded = false;
std::chrono::steady_clock::time_point started;
Display* grab_display = nullptr;
KeyCode hotkey_code = 0;

void serve(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream =
        g_memory_input_stream_new_from_data(page, static_cast<gssize>(std::strlen(page)), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(page)), "text/html");
    g_object_unref(stream);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED || !exit_when_loaded) return;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("page loaded after %lld ms\n", static_cast<long long>(ms.count()));
    std::fflush(stdout);
    gtk_main_quit();
}

void toggle(Time event_time) {
    if (gtk_widget_get_visible(window)) {
        gtk_widget_hide(window);
        return;
    }
    gtk_widget_show(window);
    gtk_window_present_with_time(GTK_WINDOW(window), static_cast<guint32>(event_time));
}

gboolean on_grab_event(gint, GIOCondition, gpointer) {
    while (XPending(grab_display) > 0) {
        XEvent event;
        XNextEvent(grab_display, &event);
        if (event.type == KeyPress && event.xkey.keycode == hotkey_code) toggle(event.xkey.time);
    }
    return G_SOURCE_CONTINUE;
}

// Ctrl+Space with every state of Caps Lock and Num Lock, as the launcher grabs it.
void grab_hotkey() {
    grab_display = XOpenDisplay(nullptr);
    if (grab_display == nullptr) return;
    XkbSetDetectableAutoRepeat(grab_display, True, nullptr);
    hotkey_code = XKeysymToKeycode(grab_display, XK_space);
    const Window root = DefaultRootWindow(grab_display);
    for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(grab_display, hotkey_code, ControlMask | locks, root, False, GrabModeAsync, GrabModeAsync);
    XSync(grab_display, False);
    g_unix_fd_add(ConnectionNumber(grab_display), G_IO_IN, on_grab_event, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    started = std::chrono::steady_clock::now();
    // The same process settings the launcher makes for itself at start-up
    // (unless they are set already), so that only the rest differs.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", 0);
    setenv("GDK_GL", "disable", 0);
    gdk_set_allowed_backends("x11");
    gtk_init(&argc, &argv);
    exit_when_loaded = argc > 1 && std::strcmp(argv[1], "--exit-when-loaded") == 0;

    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // The launcher runs its page sandboxed wherever bubblewrap can, which
    // costs start-up time (bubblewrap, and a filtering D-Bus proxy beside
    // the web process) and memory; the floor pays the same.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        "javascript-can-open-windows-automatically", FALSE, "enable-developer-extras", FALSE, nullptr);
    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(context);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Floor");
    gtk_window_set_role(GTK_WINDOW(window), "main");
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 700);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    gtk_widget_realize(window);
    grab_hotkey();
    webkit_web_view_load_uri(view, "floor://page/index.html");
    gtk_main();
    return 0;
}
