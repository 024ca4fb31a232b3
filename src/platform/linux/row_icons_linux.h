// Row icons on Linux: the theme's icons of applications and content types,
// windows' own pixels, and the page scheme's answers for "icon/<key>.png".
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kavri::platform {

/// The launcher window's scale (2 on a HiDPI monitor), else the primary
/// monitor's; main thread.
int row_icon_scale();

/// The page path of a GIcon's icon (its g_icon_to_string text); any thread.
std::string theme_icon_path(std::string_view icon_text);

/// The icon of the application a window class belongs to (the entry's
/// StartupWMClass, else its desktop id without ".desktop", any case);
/// empty when none is known. Any thread.
std::string app_icon_for_window_class(std::string_view window_class);

/// Replaces the window classes' icons; keys lower-cased. Any thread.
void set_window_class_icons(std::unordered_map<std::string, std::string> icons);

/// Answers a request for icon `key`: from the cache, or made on a worker
/// thread; an unknown or failed icon is not found. Main thread.
void serve_row_icon(WebKitURISchemeRequest* request, const std::string& key);

/// How many icon requests the page has made so far.
std::size_t row_icon_requests();

} // namespace kavri::platform
