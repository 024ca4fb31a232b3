// The GTK side of the launcher window, for code that must reach the widgets
// themselves (the screenshot and the display tests).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kavri::platform {

/// nullptr when there is no launcher window.
GtkWindow* launcher_gtk_window();
WebKitWebView* launcher_web_view();

} // namespace kavri::platform
