#include "platform/linux/launcher_window_linux.h"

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
    // The caret's blinking, see restart_caret_blink.
    guint blink_timer = 0;
    bool blink_stopped = false;
    // Key presses given to the view whose fate is not known yet, see
    // on_key_press_passed_by_view.
    std::deque<KeyPressStamp> presses_with_view;
    bool press_is_coming_back = false;
};

LauncherWindowState& state() {
    static LauncherWindowState s;
    return s;
}

// How many blinks of the caret a show or a key press buys.
constexpr gint blinks = 2;

gboolean on_blink_time_over(gpointer) {
    state().blink_timer = 0;
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return G_SOURCE_REMOVE;
    state().blink_stopped = true;
    g_object_set(settings, "gtk-cursor-blink", FALSE, nullptr);
    return G_SOURCE_REMOVE;
}

// The search box's caret blinks as the desktop says (gtk-cursor-blink and
// its speed, which WebKit follows), but only twice after the window is shown
// or a key or button is pressed; then it stays lit. GTK's own text fields
// also stop after a while (gtk-cursor-blink-timeout, which WebKit ignores),
// and every blink wakes the program and its web process to repaint it, some
// 4 ms of CPU each, for as long as the launcher is left open. The desktop's
// value is only overridden in this program's own settings, and taken back
// at the next show or key.
//
// WebKit's caret, told to stop, turns over once more at its next beat and
// then stays as it is: it is told in the middle of a dark half, a quarter
// cycle from either beat, so that it stays lit.
void restart_caret_blink() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return;
    if (state().blink_timer != 0) {
        g_source_remove(state().blink_timer);
        state().blink_timer = 0;
    }
    if (state().blink_stopped) {
        state().blink_stopped = false;
        gtk_settings_reset_property(settings, "gtk-cursor-blink");
    }
    gboolean blink = FALSE;
    gint cycle_ms = 0;
    gint timeout_s = 0;
    g_object_get(settings, "gtk-cursor-blink", &blink, "gtk-cursor-blink-time", &cycle_ms,
                 "gtk-cursor-blink-timeout", &timeout_s, nullptr);
    if (blink == FALSE || cycle_ms <= 0) return;
    const gint cycles = std::clamp(timeout_s * 1000 / cycle_ms, 1, blinks);
    const gint dark_middle_ms = (cycles - 1) * cycle_ms + cycle_ms * 3 / 4;
    state().blink_timer = g_timeout_add(static_cast<guint>(dark_middle_ms), on_blink_time_over, nullptr);
}

gboolean on_user_input(GtkWidget*, GdkEvent*, gpointer) {
    restart_caret_blink();
    return FALSE;
}

// More presses than ever wait for the page's answer at once, a burst of
// typed keys included; the older ones were answered long ago.
constexpr std::size_t presses_remembered = 256;

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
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
    return on_user_input(widget, reinterpret_cast<GdkEvent*>(event), nullptr);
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
    // The view takes the button presses itself; they do not reach the window.
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_user_input), nullptr);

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
    // The caret's timer would otherwise fire for a window that is gone, and
    // the blinking the desktop asked for is given back.
    if (s.blink_timer != 0) {
        g_source_remove(s.blink_timer);
        s.blink_timer = 0;
    }
    if (s.blink_stopped) {
        s.blink_stopped = false;
        if (GtkSettings* settings = gtk_settings_get_default())
            gtk_settings_reset_property(settings, "gtk-cursor-blink");
    }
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
    restart_caret_blink();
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
