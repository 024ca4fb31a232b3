#include "platform/linux/launch_context_linux.h"

#include "platform/event_loop.h"
#include "platform/linux/startup_environment_linux.h"

#include <gdk/gdk.h>

namespace kavri::platform {

GObjectOwned<GAppLaunchContext> make_launch_context() {
    GObjectOwned<GAppLaunchContext> context;
    if (GdkDisplay* display = gdk_display_get_default()) {
        GdkAppLaunchContext* gdk_context = gdk_display_get_app_launch_context(display);
        gdk_app_launch_context_set_timestamp(gdk_context, current_event_time());
        context.reset(G_APP_LAUNCH_CONTEXT(gdk_context));
    }
    if (context == nullptr) context.reset(g_app_launch_context_new());
    remove_startup_environment(context.get());
    return context;
}

} // namespace kavri::platform
