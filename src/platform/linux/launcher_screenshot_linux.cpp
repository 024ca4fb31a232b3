// A PNG of the launcher window once the page has drawn into it.
#include "core/page_settled.h"
#include "platform/launcher_window.h"
#include "platform/linux/launcher_window_linux.h"
#include "platform/linux/owned_handles_linux.h"

#include <memory>
#include <string>
#include <utility>

namespace kavri::platform {
namespace {

struct Screenshot {
    std::string path;
    std::function<void(std::expected<void, std::string>)> done;
    int frames_left = 2;
    guint timeout = 0;
};

// Takes back the record that the GLib callbacks carried.
void finish_screenshot(Screenshot* shot, std::expected<void, std::string> outcome) {
    std::unique_ptr<Screenshot> owned(shot);
    if (owned->timeout != 0) g_source_remove(owned->timeout);
    auto done = std::move(owned->done);
    owned.reset();
    done(std::move(outcome));
}

std::expected<void, std::string> write_window_png(const std::string& path) {
    GtkWindow* launcher = launcher_gtk_window();
    if (launcher == nullptr) return std::unexpected("the launcher window is gone");
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(launcher));
    gdk_display_sync(gdk_window_get_display(window));
    const GObjectOwned<GdkPixbuf> pixels(
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window)));
    if (!pixels) return std::unexpected("the launcher window cannot be read");
    GError* save_error = nullptr;
    const bool saved = gdk_pixbuf_save(pixels.get(), path.c_str(), "png", &save_error, nullptr);
    const GErrorOwned error(save_error);
    if (saved) return {};
    return std::unexpected(std::string(error->message));
}

// Once the page has settled, let GTK paint two frames of the window so that
// it holds what the page drew.
gboolean on_screenshot_tick(GtkWidget*, GdkFrameClock*, gpointer data) {
    auto* shot = static_cast<Screenshot*>(data);
    if (--shot->frames_left > 0) return G_SOURCE_CONTINUE;
    finish_screenshot(shot, write_window_png(shot->path));
    return G_SOURCE_REMOVE;
}

void on_page_settled(GObject* view, GAsyncResult* result, gpointer data) {
    auto* shot = static_cast<Screenshot*>(data);
    GError* call_error = nullptr;
    const GObjectOwned<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &call_error));
    const GErrorOwned error(call_error);
    if (error) {
        finish_screenshot(shot, std::unexpected(std::string(error->message)));
        return;
    }
    GtkWindow* launcher = launcher_gtk_window();
    if (launcher == nullptr) {
        finish_screenshot(shot, std::unexpected("the launcher window is gone"));
        return;
    }
    gtk_widget_add_tick_callback(GTK_WIDGET(launcher), on_screenshot_tick, shot, nullptr);
    gtk_widget_queue_draw(GTK_WIDGET(launcher));
}

} // namespace

void save_launcher_screenshot(std::string path, std::function<void(std::expected<void, std::string>)> done) {
    auto* shot = std::make_unique<Screenshot>(Screenshot{std::move(path), std::move(done)}).release();
    shot->timeout = g_timeout_add_seconds(
        30,
        [](gpointer data) {
            auto* shot = static_cast<Screenshot*>(data);
            shot->timeout = 0;
            // The page callbacks still hold the record; they find no one waiting.
            auto done = std::exchange(shot->done, [](std::expected<void, std::string>) {});
            done(std::unexpected("the page did not draw within 30 seconds"));
            return G_SOURCE_REMOVE;
        },
        shot);
    when_launcher_page_loaded([shot] {
        WebKitWebView* view = launcher_web_view();
        if (view == nullptr) {
            finish_screenshot(shot, std::unexpected("the launcher window is gone"));
            return;
        }
        show_launcher_window();
        focus_launcher_window(0);
        webkit_web_view_call_async_javascript_function(view, page_settled_script, -1, nullptr, nullptr, nullptr,
                                                       nullptr, on_page_settled, shot);
    });
}

} // namespace kavri::platform
