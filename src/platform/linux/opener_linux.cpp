// Opening through GIO: the handler the desktop's MIME associations name,
// started directly (never through a shell).
#include "opener.h"

#include "event_loop.h"
#include "startup_environment.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

namespace kavri::platform {

namespace {

// An address keeps its form; anything else is a path, made absolute
// against the working folder the way a command line would read it.
std::string uri_for(const std::string& target) {
    if (char* scheme = g_uri_parse_scheme(target.c_str())) {
        g_free(scheme);
        return target;
    }
    GFile* file = g_file_new_for_commandline_arg(target.c_str());
    char* uri = g_file_get_uri(file);
    std::string result = uri ? uri : target;
    g_free(uri);
    g_object_unref(file);
    return result;
}

} // namespace

std::expected<void, std::string> open_with_default_handler(std::string_view target) {
    const std::string text(target);
    const std::string uri = uri_for(text);

    GAppLaunchContext* context = nullptr;
    if (GdkDisplay* display = gdk_display_get_default()) {
        GdkAppLaunchContext* gdk_context = gdk_display_get_app_launch_context(display);
        gdk_app_launch_context_set_timestamp(gdk_context, current_event_time());
        context = G_APP_LAUNCH_CONTEXT(gdk_context);
    }
    if (context == nullptr) context = g_app_launch_context_new();
    remove_startup_environment(context);
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &error);
    if (context) g_object_unref(context);
    if (launched) return {};
    std::string message = error ? error->message : "the target could not be opened";
    if (error) g_error_free(error);
    return std::unexpected(message);
}

} // namespace kavri::platform
