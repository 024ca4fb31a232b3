// Opening through GIO: the handler the desktop's MIME associations name,
// started directly (never through a shell).
#include "opener.h"

#include "event_loop.h"
#include "owned.h"
#include "startup_environment.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

namespace kavri::platform {

namespace {

// An address keeps its form; anything else is a path, made absolute
// against the working folder the way a command line would read it.
std::string uri_for(const std::string& target) {
    if (const GCharOwned scheme(g_uri_parse_scheme(target.c_str())); scheme) return target;
    const GObjectOwned<GFile> file(g_file_new_for_commandline_arg(target.c_str()));
    const GCharOwned uri(g_file_get_uri(file.get()));
    return uri ? uri.get() : target;
}

} // namespace

std::expected<void, std::string> open_with_default_handler(std::string_view target) {
    const std::string text(target);
    const std::string uri = uri_for(text);

    GObjectOwned<GAppLaunchContext> context;
    if (GdkDisplay* display = gdk_display_get_default()) {
        GdkAppLaunchContext* gdk_context = gdk_display_get_app_launch_context(display);
        gdk_app_launch_context_set_timestamp(gdk_context, current_event_time());
        context.reset(G_APP_LAUNCH_CONTEXT(gdk_context));
    }
    if (context == nullptr) context.reset(g_app_launch_context_new());
    remove_startup_environment(context.get());
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &error);
    const GErrorOwned owned_error(error);
    if (launched) return {};
    return std::unexpected(std::string(owned_error ? owned_error->message : "the target could not be opened"));
}

} // namespace kavri::platform
