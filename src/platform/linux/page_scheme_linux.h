// The page's files served under the app origin from the assets built into
// the program.
#pragma once

#include <webkit2/webkit2.h>

namespace kavri::platform {

/// Registers the "kavri" scheme on `context` as a secure, CORS-enabled one.
void register_page_scheme(WebKitWebContext* context);

} // namespace kavri::platform
