#include "platform/linux/row_icons_linux.h"

#include "core/log.h"
#include "core/row_icons.h"
#include "platform/event_loop.h"
#include "platform/linux/launcher_window_linux.h"
#include "platform/linux/malloc_heap_linux.h"
#include "platform/linux/owned_handles_linux.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

namespace kavri::platform {
namespace {

std::mutex class_lock;
std::unordered_map<std::string, std::string> class_icons;
std::atomic<std::size_t> requests{0};

std::string lowered(std::string_view text) {
    std::string low(text);
    std::ranges::transform(low, low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return low;
}

// What one icon is made from, and what came of it.
struct IconJob {
    std::string key;
    std::string made_key;     // key and scale, under which the PNG is kept
    int side = 0;             // device pixels
    std::string file;         // a theme's file, or
    GdkPixbuf* ready = nullptr; // an image the theme had already loaded, or
    ArgbImage pixels;         // a window's own pixels
    std::string png;
    std::string error;
    ~IconJob() {
        if (ready != nullptr) g_object_unref(ready);
    }
};

// _NET_WM_ICON's ARGB, not premultiplied, as GdkPixbuf's RGBA.
GdkPixbuf* pixbuf_of(const ArgbImage& image) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
    if (pixbuf == nullptr) return nullptr;
    guchar* row = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < image.height; ++y, row += stride) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t argb =
                image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)) +
                             static_cast<std::size_t>(x)];
            guchar* p = row + (static_cast<std::ptrdiff_t>(x) * 4);
            p[0] = static_cast<guchar>(argb >> 16);
            p[1] = static_cast<guchar>(argb >> 8);
            p[2] = static_cast<guchar>(argb);
            p[3] = static_cast<guchar>(argb >> 24);
        }
    }
    return pixbuf;
}

// Worker thread: decodes (an SVG is drawn here), scales down to the row's
// size and writes the PNG file.
void make_icon(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto& job = *static_cast<IconJob*>(data);
    GError* error = nullptr;
    GObjectOwned<GdkPixbuf> image;
    if (!job.file.empty())
        image.reset(gdk_pixbuf_new_from_file_at_scale(job.file.c_str(), job.side, job.side, TRUE, &error));
    else if (job.ready != nullptr)
        image.reset(GDK_PIXBUF(g_object_ref(job.ready)));
    else
        image.reset(pixbuf_of(job.pixels));
    const GErrorOwned load_error(error);
    if (image == nullptr) {
        job.error = load_error ? load_error->message : "the icon could not be drawn";
        g_task_return_boolean(task, TRUE);
        return;
    }
    const int width = gdk_pixbuf_get_width(image.get()), height = gdk_pixbuf_get_height(image.get());
    if (width > job.side || height > job.side) {
        const double shrink = static_cast<double>(job.side) / std::max(width, height);
        image.reset(gdk_pixbuf_scale_simple(image.get(), std::max(1, static_cast<int>(width * shrink)),
                                            std::max(1, static_cast<int>(height * shrink)), GDK_INTERP_BILINEAR));
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    if (image != nullptr && gdk_pixbuf_save_to_buffer(image.get(), &buffer, &size, "png", &error, nullptr)) {
        job.png.assign(buffer, size);
        g_free(buffer);
    } else {
        const GErrorOwned save_error(error);
        job.error = save_error ? save_error->message : "the icon could not be written";
    }
    g_task_return_boolean(task, TRUE);
}

void finish_with_png(WebKitURISchemeRequest* request, const std::string& png) {
    const GBytesOwned body(g_bytes_new(png.data(), png.size()));
    const GObjectOwned<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
    const GObjectOwned<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(png.size())));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), "image/png");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "image/png");
    // A path names one icon for good: a changed icon gets another path.
    soup_message_headers_append(headers, "Cache-Control", "max-age=31536000, immutable");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_not_found(WebKitURISchemeRequest* request, const std::string& why) {
    const GErrorOwned error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// A list scrolled through asks for an icon per row, each decoded on a
// worker thread: once they have stopped coming for a while, what the
// decoding freed is given back.
constexpr guint icons_quiet_ms = 2000;
guint icons_quiet_timer = 0; // main thread only

void trim_when_icons_are_quiet() {
    if (icons_quiet_timer != 0) g_source_remove(icons_quiet_timer);
    icons_quiet_timer = g_timeout_add(
        icons_quiet_ms,
        [](gpointer) -> gboolean {
            icons_quiet_timer = 0;
            trim_heap("making row icons");
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

void icon_made(GObject*, GAsyncResult* result, gpointer data) {
    const GObjectOwned<WebKitURISchemeRequest> request(static_cast<WebKitURISchemeRequest*>(data));
    trim_when_icons_are_quiet();
    auto& job = *static_cast<IconJob*>(g_task_get_task_data(G_TASK(result)));
    if (job.png.empty()) {
        // The row keeps its generic icon; the next list of applications
        // lets it be tried again.
        log_info("no icon for a row: " + job.error);
        mark_row_icon_failed(job.key);
        finish_not_found(request.get(), job.error);
        return;
    }
    cache_row_icon(job.made_key, job.png);
    finish_with_png(request.get(), job.png);
}

// Main thread: the theme's lookup (its index, not the image) happens here.
bool find_in_theme(const std::string& icon_text, IconJob& job) {
    GError* error = nullptr;
    const GObjectOwned<GIcon> icon(g_icon_new_for_string(icon_text.c_str(), &error));
    const GErrorOwned parse_error(error);
    if (icon == nullptr) return false;
    // The theme's sizes are whole scales; the file is drawn at the side.
    const int scale = (job.side + row_icon_size - 1) / row_icon_size;
    const GObjectOwned<GtkIconInfo> info(gtk_icon_theme_lookup_by_gicon_for_scale(
        gtk_icon_theme_get_default(), icon.get(), row_icon_size, scale, GTK_ICON_LOOKUP_FORCE_SIZE));
    if (info == nullptr) return false;
    if (const char* file = gtk_icon_info_get_filename(info.get())) {
        job.file = file;
        return true;
    }
    job.ready = gtk_icon_info_load_icon(info.get(), nullptr);
    return job.ready != nullptr;
}

} // namespace

int row_icon_scale() {
    // The launcher window's own scale, which GDK keeps to the monitor the
    // window is on; before there is a window, the primary monitor's.
    if (GtkWindow* window = launcher_gtk_window())
        return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
    if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
    return monitor != nullptr ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

std::string theme_icon_path(std::string_view icon_text) {
    return register_row_icon({.name = "theme:" + std::string(icon_text), .pixels = {}});
}

std::string app_icon_for_window_class(std::string_view window_class) {
    const std::scoped_lock lock(class_lock);
    const auto found = class_icons.find(lowered(window_class));
    return found == class_icons.end() ? std::string() : found->second;
}

void set_window_class_icons(std::unordered_map<std::string, std::string> icons) {
    const std::scoped_lock lock(class_lock);
    class_icons = std::move(icons);
}

std::size_t row_icon_requests() { return requests.load(); }

void serve_row_icon(WebKitURISchemeRequest* request, const std::string& key) {
    ++requests;
    // Made at the scale the page asks for, which is the window's: after a
    // change of scale the page asks again, under an address of the new one.
    const char* address = webkit_uri_scheme_request_get_uri(request);
    const int side = requested_row_icon_side(address != nullptr ? address : "", row_icon_scale());
    const std::string made_key = made_row_icon_key(key, side);
    if (auto png = cached_row_icon(made_key)) {
        finish_with_png(request, *png);
        return;
    }
    const auto source = row_icon_source(key);
    if (!source || row_icon_failed(key)) {
        finish_not_found(request, "no icon " + key);
        return;
    }
    auto job = std::make_unique<IconJob>();
    job->key = key;
    job->made_key = made_key;
    job->side = side;
    if (source->name.starts_with("theme:")) {
        if (!find_in_theme(source->name.substr(6), *job)) {
            mark_row_icon_failed(key);
            finish_not_found(request, "the icon theme has no " + source->name.substr(6));
            return;
        }
    } else {
        job->pixels = source->pixels;
    }
    GTask* task = g_task_new(nullptr, nullptr, icon_made, g_object_ref(request));
    g_task_set_task_data(task, job.release(),
                         [](gpointer data) { const std::unique_ptr<IconJob> done(static_cast<IconJob*>(data)); });
    g_task_run_in_thread(task, make_icon);
    g_object_unref(task);
}

} // namespace kavri::platform
