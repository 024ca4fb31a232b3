// The GTK side of the launcher window, for code that must reach the widgets
// themselves (the display tests).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kavri::platform {

/// The page's origin; the web view never leaves it.
inline constexpr const char* app_origin = "kavri://app/";

/// nullptr when there is no launcher window.
GtkWindow* launcher_gtk_window();
WebKitWebView* launcher_web_view();

} // namespace kavri::platform
