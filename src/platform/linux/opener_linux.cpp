// Opening through GIO: the handler the desktop's MIME associations name,
// started directly (never through a shell).
#include "platform/opener.h"

#include "platform/linux/launch_context_linux.h"
#include "platform/linux/owned_handles_linux.h"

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

    const GObjectOwned<GAppLaunchContext> context = make_launch_context();
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &error);
    const GErrorOwned owned_error(error);
    if (launched) return {};
    return std::unexpected(std::string(owned_error ? owned_error->message : "the target could not be opened"));
}

// The launch context comes from the toolkit's display.
bool opener_needs_main_thread() { return true; }

} // namespace kavri::platform
