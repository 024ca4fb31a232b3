#include "platform/linux/launcher_window_linux.h"

#include "core/log.h"
#include "core/page_bridge.h"
#include "platform/event_loop.h"
#include "platform/launcher_window.h"
#include "platform/linux/owned_handles_linux.h"
#include "platform/linux/web_view_linux.h"
#include "platform/window_icon.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace kavri::platform {
namespace {

// One key press as the X server stamped it; a press that the view hands back
// to GTK is a copy and carries the same stamp.
struct KeyPressStamp {
    guint32 time = 0;
    guint16 keycode = 0;
    guint state = 0;
    bool operator==(const KeyPressStamp&) const = default;
};

struct LauncherWindowState {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    gulong destroy_handler = 0;
    bool page_loaded = false;
    std::vector<std::function<void()>> on_loaded;
    // Key presses given to the view whose fate is not known yet, see
    // on_key_press_passed_by_view.
    std::deque<KeyPressStamp> presses_with_view;
    bool press_is_coming_back = false;
};

LauncherWindowState& state() {
    static LauncherWindowState s;
    return s;
}

// More presses than ever wait for the page's answer at once, a burst of
// typed keys included; the older ones were answered long ago.
constexpr std::size_t presses_remembered = 256;

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
    auto& presses = state().presses_with_view;
    const KeyPressStamp stamp{event->time, event->hardware_keycode, event->state};
    const auto seen = std::find(presses.begin(), presses.end(), stamp);
    state().press_is_coming_back = seen != presses.end();
    if (state().press_is_coming_back) {
        presses.erase(seen);
    } else {
        presses.push_back(stamp);
        if (presses.size() > presses_remembered) presses.pop_front();
    }
    return FALSE;
}

// The view gives each key press to the page and, when the page leaves it
// unused, hands it back to GTK once more, marked to pass the view by this
// time. If the window is hidden before the press comes back (the hotkey
// hides the launcher while its modifier's press is still with the page),
// GTK drops the press at the unmapped window and the mark stays: the first
// key pressed after the next show (Escape, a typed letter) would pass the
// page by. Such a press ends here, having passed the view the first time the
// window saw it, and is given to the view again, which now hands it to the
// page. A press coming back ends here too, and goes on to the window.
gboolean on_key_press_passed_by_view(GtkWidget* view, GdkEventKey* event, gpointer) {
    if (std::exchange(state().press_is_coming_back, true)) return FALSE;
    return gtk_widget_event(view, reinterpret_cast<GdkEvent*>(event));
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    state().page_loaded = true;
    auto callbacks = std::exchange(state().on_loaded, {});
    for (auto& callback : callbacks) callback();
}

// The launcher window is the program's only window: closing it ends the program.
void on_destroy(GtkWidget*, gpointer) {
    state().window = nullptr;
    state().view = nullptr;
    exit_event_loop(0);
}

// The search box's caret stays lit instead of blinking. Each blink wakes
// the program and its web process to redraw the whole window, some 5 to
// 15 ms of CPU, twice a second for as long as the launcher is left open.
// WebKit takes the caret's blink from this program's GTK settings, so they
// are set here, over the desktop's values (which every other program
// keeps), before the web view exists. Not with blinking off: once the
// caret is placed again with blinking off (as the page does on each show),
// WebKit asks for a new frame at every frame while the caret is lit, some
// 25 ms of CPU a second with nothing on screen changing. The longest blink
// time instead: the caret is placed lit and would first turn dark after
// twelve days, and every placing (each show, each key) starts that time
// again.
// Changing the blink later does not do: the caret keeps whichever half of
// its blink it is in, dark as often as lit.
void keep_caret_lit() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        log_warning("no GTK settings: the search box's caret blinks as the desktop says");
        return;
    }
    g_object_set(settings, "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", G_MAXINT, nullptr);
}

GObjectOwned<GdkPixbuf> window_icon() {
    return GObjectOwned<GdkPixbuf>(gdk_pixbuf_new_from_data(
        default_window_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, default_window_icon_size,
        default_window_icon_size, default_window_icon_size * 4, nullptr, nullptr));
}

} // namespace

GtkWindow* launcher_gtk_window() { return state().window; }
WebKitWebView* launcher_web_view() { return state().view; }

std::expected<void, std::string> create_launcher_window(BridgeHandler handler) {
    if (state().window != nullptr) return std::unexpected("the launcher window exists already");
    keep_caret_lit();
    WebKitWebView* view = create_web_view(std::move(handler));
    if (view == nullptr) return std::unexpected("the web view cannot be created");
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    if (window == nullptr) return std::unexpected("the launcher window cannot be created");
    state().window = window;
    state().view = view;
    state().page_loaded = false;

    gtk_window_set_title(window, "Kavri");
    gtk_window_set_role(window, "main");
    gtk_window_set_default_size(window, 1100, 700);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_skip_taskbar_hint(window, FALSE);
    gtk_window_set_icon(window, window_icon().get());
    state().destroy_handler = g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
    g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_key_press_passed_by_view), nullptr);

    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    // The view holds the keyboard focus inside the window, so the page sees
    // window focus and blur whenever the window gains or loses it.
    gtk_widget_grab_focus(GTK_WIDGET(view));
    // Realized but not mapped: the X window exists (other programs and the
    // window list can tell it is ours) while nothing is on screen yet.
    gtk_widget_realize(GTK_WIDGET(window));

    webkit_web_view_load_uri(view, std::string(app_origin).c_str());
    return {};
}

void destroy_launcher_window() {
    auto& s = state();
    if (s.window != nullptr) {
        // Destroyed, not closed: that does not ask the program to end.
        g_signal_handler_disconnect(s.window, s.destroy_handler);
        gtk_widget_destroy(GTK_WIDGET(s.window));
    }
    s.window = nullptr;
    s.view = nullptr;
    s.page_loaded = false;
    s.on_loaded.clear();
    s.presses_with_view.clear();
    s.press_is_coming_back = false;
    forget_web_view();
}

bool launcher_window_exists() { return state().window != nullptr; }

std::optional<bool> launcher_window_visible() {
    if (state().window == nullptr) return std::nullopt;
    return gtk_widget_get_visible(GTK_WIDGET(state().window)) != FALSE;
}

bool show_launcher_window() {
    if (state().window == nullptr) return false;
    load_waiting_page_now();
    gtk_widget_show(GTK_WIDGET(state().window));
    return true;
}

bool hide_launcher_window() {
    if (state().window == nullptr) return false;
    gtk_widget_hide(GTK_WIDGET(state().window));
    return true;
}

bool focus_launcher_window(UserEventTime event_time) {
    if (state().window == nullptr) return false;
    // Without a user event's time, the server's current time still lets the
    // window manager see this as a fresh request rather than focus stealing.
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(state().window));
    if (event_time == 0 && window != nullptr && GDK_IS_X11_WINDOW(window))
        event_time = gdk_x11_get_server_time(window);
    gtk_window_present_with_time(state().window, event_time);
    return true;
}

void when_launcher_page_loaded(std::function<void()> callback) {
    if (state().page_loaded)
        callback();
    else
        state().on_loaded.push_back(std::move(callback));
}

} // namespace kavri::platform
